#pragma once

#include "client/base/workerthread.h"
#include "client/service/fallbackpost.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vc {

struct AppState;
struct DeployConfig;
struct DialSession;
class MessageView;
class Ras;
class Tmysession;
class TunnelView;
class UiPost;

// The account display of the main window that the re-check refreshes.
class AccountView {
public:
    virtual ~AccountView() = default;
    virtual void setUsertimelabel(const QString& text) = 0;
    // `userrzlabel` as after login: verified, or not verified and clickable.
    virtual void setRealNameState(bool verified) = 0;
};

struct SessionCheckDeps {
    const DeployConfig& config;
    AppState& app;
    Tmysession& mysession;
    Ras& ras;
    // The connection values of the tunnel (UI thread only).
    DialSession& dial;
    TunnelView& view;
    MessageView& messages;
    AccountView* account = nullptr;
    std::function<void()> disconnect; // the disconnect procedure
    std::function<void()> closeMain;  // closes the main window, which ends the client
    // A connect procedure or a dial is under way.
    std::function<bool()> connectInProgress = {};
    FormPost post = {};
    std::function<QDateTime()> now = {};
};

// The checks that keep the service informed while a tunnel is up and let it end
// the session: the status report and date check (timer ticks on the UI thread),
// the address display and the account re-check (worker threads whose window
// work is handed to the UI thread).
class SessionChecks {
public:
    // Expiry reminders shown per connection at most.
    static constexpr int kMaxReminders = 2;

    explicit SessionChecks(SessionCheckDeps deps);
    ~SessionChecks();
    SessionChecks(const SessionChecks&) = delete;
    SessionChecks& operator=(const SessionChecks&) = delete;

    void statuscheckTimer();
    void datecheckTimer();
    void ipshowthreadExecute();
    void backcheckthreadExecute();

    WorkerThread& ipshowthread() { return m_ipshowthread; }
    WorkerThread& backcheckthread() { return m_backcheckthread; }

    int reminderCount() const { return m_reminders; }
    void resetReminderCount() { m_reminders = 0; }

private:
    // Disconnect, "已经断开" and the message: the end of a session the service refused.
    void endSession(const QString& english, const QString& chinese);
    void expiryReminder(const QString& reply);
    void applyRecheck(const QString& remainstr, const QString& realnamevalue,
                      const QString& delrequestvalue);

    SessionCheckDeps d;
    int m_reminders = 0;
    QObject m_receiver; // lives on the UI thread: the workers' window work lands here
    std::shared_ptr<UiPost> m_ui;
    // Last: joined before anything they use goes away.
    WorkerThread m_ipshowthread;
    WorkerThread m_backcheckthread;
};

// The reminder's label and day count from a date-check reply, when the reply is
// one for `langindex` and the count is a whole number of at most 3.
struct ExpiryReminder {
    QString title;
    QString text;
};
std::optional<ExpiryReminder> expiryReminderFor(const QString& reply, int langindex);

} // namespace vc
