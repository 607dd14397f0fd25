#pragma once

#include "client/base/workerthread.h"
#include "client/service/fallbackpost.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace vc {

class UiPost;

// The edits a failed check hands the focus to.
enum class FormFocus { None, UserID, Upassword, Upassword1, Upassword2 };

// A check that stopped a submit: its message and where the focus goes.
struct FormRefusal {
    QString text;
    FormFocus focus = FormFocus::None;
    bool operator==(const FormRefusal&) const = default;
};

// What the registration and password windows do for their procedures.
class AccountFormView {
public:
    virtual ~AccountFormView() = default;
    // A message box with the application title and the warning icon (the success too).
    virtual void warn(const QString& text) = 0;
    virtual void focus(FormFocus field) = 0;
    // The submit button: off while a request is under way, the rest stays usable.
    virtual void setSubmitEnabled(bool enabled) = 0;
    virtual void closeForm() = 0;
};

// The user-name checks of both windows: empty after trimming, then anything but
// the letters A-Z, a-z and the digits 0-9.
std::optional<FormRefusal> userIdRefusal(const QString& userId, int langindex);
// The confirmation of both windows: empty after trimming, then any difference
// in the untrimmed texts (focus on the first password).
std::optional<FormRefusal> confirmRefusal(const QString& password, const QString& confirm,
                                          FormFocus passwordField, int langindex);
// Fewer than six characters once trimmed.
bool shortPassword(const QString& password);

// One row of a reply table: the whole reply, compared exactly.
struct FormReplyRow {
    QLatin1StringView reply;
    const char* english;
    const char* chinese;
    bool closes;
};
struct FormOutcome {
    QString text;
    bool closes = false;
    bool operator==(const FormOutcome&) const = default;
};
// The row of `reply`, or the failure message (also for no answer).
FormOutcome formOutcome(const QString& reply, std::span<const FormReplyRow> table,
                        const char* failEnglish, const char* failChinese, int langindex);

// Sends one form at a time off the UI thread and acts on its reply in the window
// that is open then, so the window stays usable while the service takes its
// time. Owned by the assembly: a window that closes mid-request does not wait
// for it, and its reply goes nowhere.
class FormRequest {
public:
    explicit FormRequest(FormPost post);
    ~FormRequest();
    FormRequest(const FormRequest&) = delete;
    FormRequest& operator=(const FormRequest&) = delete;

    // The window that is open, or nullptr once it closes.
    void attach(AccountFormView* view);
    bool busy() const { return m_busy; }
    // A window is open and no request is under way.
    bool ready() const { return m_view && !m_busy; }
    // Shows a failed check (message, then focus); false when there is none.
    bool refuse(const std::optional<FormRefusal>& refusal);
    // Unless one is still under way: posts the fields (read time-out of the form
    // POSTs) and shows the outcome of the reply; a closing outcome closes the window.
    bool send(const QString& address, QList<FormField> fields,
              std::function<FormOutcome(const QString& reply)> outcome);

private:
    void finished(quint64 ticket, const QString& reply);

    FormPost m_post;
    AccountFormView* m_view = nullptr;
    quint64 m_ticket = 0; // changes with every window
    bool m_busy = false;
    std::function<FormOutcome(const QString&)> m_outcome;
    // What the thread sends; written before each start only.
    QString m_address;
    QList<FormField> m_fields;
    quint64 m_sentTicket = 0;
    QObject m_receiver; // on the UI thread: the reply lands here
    std::shared_ptr<UiPost> m_ui;
    WorkerThread m_thread; // last: joined before the rest goes
};

} // namespace vc
