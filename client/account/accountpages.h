#pragma once

#include <QLatin1StringView>
#include <QString>
#include <functional>

namespace vc {

struct DeployConfig;
class Tmysession;

// The six page windows: four account pages on the wap host, two legal pages on the web host.
enum class AccountPage { Recharge, UserInfo, RechargeLog, RealName, Service, Privacy };

struct AccountPageInfo {
    const char* form;    // object name of the window
    const char* caption; // Chinese only
    const char* browser; // object name of its browser view
    QLatin1StringView addressTemplate;
    bool accountQuery; // "?UserName=...&secstr=..." is appended
    bool recheck;      // closing it re-checks the account
};
const AccountPageInfo& accountPageInfo(AccountPage page);

// What the page windows do besides showing their page.
class AccountPages {
public:
    AccountPages(const DeployConfig& config, Tmysession& mysession,
                 std::function<void()> startRecheck)
        : m_config(config), m_mysession(mysession), m_startRecheck(std::move(startRecheck)) {}

    // The address a window navigates to when shown. The legal pages fall back to
    // the seed host, which then stays the web host for the rest of the run.
    QString FormShow(AccountPage page);
    // Starts the account re-check after the windows in which the account can change.
    void FormClose(AccountPage page);

private:
    const DeployConfig& m_config;
    Tmysession& m_mysession;
    std::function<void()> m_startRecheck;
};

} // namespace vc
