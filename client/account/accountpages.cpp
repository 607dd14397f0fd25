/*
 * Maps each page window to its fixed row of data and builds the address the window opens. Legal
 * pages get the bare address on the web host, with the seed host filled in first if none is known
 * yet. Account pages append the session's user name and check code, read from one snapshot.
 * Closing a page whose row asks for it calls the re-check callback.
 */
#include "client/account/accountpages.h"

#include "client/service/endpoints.h"
#include "client/service/session.h"

namespace vc {

const AccountPageInfo& accountPageInfo(AccountPage page) {
    static const AccountPageInfo pages[] = {
        {"Form8", "充值续费", "buyweb", kReckonWapPage, true, true},
        {"Form9", "用户信息", "userweb", kUserInfoWapPage, true, true},
        {"Form10", "充值记录", "reckonlogweb", kReckonLogWapPage, true, false},
        {"Form11", "实名认证", "rzweb", kRealnameWapPage, true, true},
        {"Form12", "用户协议", "serviceweb", kServicePage, false, false},
        {"Form13", "隐私政策", "privacyweb", kPrivacyPage, false, false},
    };
    // The enumerator's value is the row index, so the enum order must match the rows: Recharge
    // picks Form8 and Privacy picks Form13.
    return pages[static_cast<int>(page)];
}

QString AccountPages::FormShow(AccountPage page) {
    const AccountPageInfo& info = accountPageInfo(page);
    if (!info.accountQuery) {
        m_mysession.update([this](SessionFields& f) {
            // Only an empty web host is filled, so a host set earlier in the run is kept.
            if (f.webdomainname.isEmpty())
                f.webdomainname = seedHostValue(m_config);
        });
        return m_mysession.address(QString(info.addressTemplate));
    }
    // The service's pages read the query as it is, unescaped; `secstr` is the
    // public check code derived from the user name, no secret.
    const SessionFields s = m_mysession.snapshot();
    return m_mysession.address(QString(info.addressTemplate)) + QStringLiteral("?UserName=") +
           s.loginuser + QStringLiteral("&secstr=") + s.checkcode;
}

void AccountPages::FormClose(AccountPage page) {
    if (accountPageInfo(page).recheck && m_startRecheck)
        m_startRecheck();
}

} // namespace vc
