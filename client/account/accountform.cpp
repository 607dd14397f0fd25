/*
 * Checks account form input, turns a server reply into a message through a table, and runs one
 * form POST at a time on a worker thread whose reply comes back through UiPost to `finished`. The
 * validators return a refusal holding the text and the field to focus, or nothing when the input
 * passes. `FormRequest` ties each reply to a ticket: `attach` bumps it, `send` records it, and
 * `finished` drops an answer whose ticket no longer matches. `m_busy` blocks a second `send` until
 * `finished` clears it.
 */
#include "client/account/accountform.h"

#include "client/base/uipost.h"
#include "client/common/langtext.h"

namespace vc {

namespace {

// Only ASCII letters and digits pass, so accented letters, full-width digits, spaces and
// punctuation are refused; an empty string passes, which is why the caller checks for emptiness
// first.
bool lettersAndDigits(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// The name is trimmed before both checks, so " ab1 " passes while "ab 1" is refused for its inner
// space; an all-space name gets the empty message rather than the letters one.
std::optional<FormRefusal> userIdRefusal(const QString& userId, int langindex) {
    const QString user = userId.trimmed();
    if (user.isEmpty())
        return FormRefusal{langText(langindex, QStringLiteral("The user name cannot be empty"),
                                    QStringLiteral("用户名不能为空")),
                           FormFocus::UserID};
    if (!lettersAndDigits(user))
        return FormRefusal{
            langText(langindex,
                     QStringLiteral("User name can only be letters and numbers or a combination "
                                    "of the two"),
                     QStringLiteral("用户名只能为字母和数字或两者的组合")),
            FormFocus::UserID};
    return std::nullopt;
}

// Only the emptiness check trims; the match is exact, so "abc1 " and "abc1" differ. An empty
// confirmation focuses Upassword2, while a mismatch focuses the field the caller passes in.
std::optional<FormRefusal> confirmRefusal(const QString& password, const QString& confirm,
                                          FormFocus passwordField, int langindex) {
    if (confirm.trimmed().isEmpty())
        return FormRefusal{langText(langindex, QStringLiteral("Confirm Password can not be empty"),
                                    QStringLiteral("确认密码不能为空")),
                           FormFocus::Upassword2};
    if (password != confirm)
        return FormRefusal{langText(langindex,
                                    QStringLiteral("The two input password do not match"),
                                    QStringLiteral("输入的二次密码不一致")),
                           passwordField};
    return std::nullopt;
}

// Length after trimming: "  abc12 " counts 5 characters and is short.
bool shortPassword(const QString& password) {
    return password.trimmed().size() < 6;
}

// The first row whose reply matches exactly wins; with no match the caller's failure text is shown
// and the form stays open.
FormOutcome formOutcome(const QString& reply, std::span<const FormReplyRow> table,
                        const char* failEnglish, const char* failChinese, int langindex) {
    for (const FormReplyRow& row : table)
        if (reply == row.reply)
            return {
                langText(langindex, QString::fromUtf8(row.english), QString::fromUtf8(row.chinese)),
                row.closes};
    return {langText(langindex, QString::fromUtf8(failEnglish), QString::fromUtf8(failChinese)),
            false};
}

// A null post falls back to httpPostForm. The worker reads the address and fields stored by `send`
// and posts `finished` with the ticket that `send` recorded, so a later `attach` can tell the
// reply is stale.
FormRequest::FormRequest(FormPost post)
    : m_post(post ? std::move(post) : FormPost(httpPostForm)),
      m_ui(std::make_shared<UiPost>(&m_receiver)), m_thread([this] {
          const HttpReply reply = m_post(m_address, m_fields, kPostReadTimeoutMs);
          m_ui->post([this, ticket = m_sentTicket, text = reply.text] { finished(ticket, text); });
      }) {}

FormRequest::~FormRequest() {
    // A late reply must not land; the thread is joined after this.
    m_ui->detach();
}

// Bumping the ticket drops any reply still in flight for the previous view; a null view detaches.
// A new view's submit button follows whether a request is still out.
void FormRequest::attach(AccountFormView* view) {
    m_view = view;
    ++m_ticket;
    if (m_view)
        m_view->setSubmitEnabled(!m_busy);
}

// Returns true whenever there is a refusal, even with no view to show it, so the caller stops
// before sending.
bool FormRequest::refuse(const std::optional<FormRefusal>& refusal) {
    if (!refusal)
        return false;
    if (m_view)
        m_view->warn(refusal->text);
    if (m_view && refusal->focus != FormFocus::None)
        m_view->focus(refusal->focus);
    return true;
}

// Refused while a request is out. If the thread cannot start, `m_busy` stays false and the button
// stays as it was.
bool FormRequest::send(const QString& address, QList<FormField> fields,
                       std::function<FormOutcome(const QString& reply)> outcome) {
    if (m_busy)
        return false;
    // The previous run has handed over its reply; its thread may still be ending.
    m_thread.wait();
    m_address = address;
    m_fields = std::move(fields);
    m_sentTicket = m_ticket;
    m_outcome = std::move(outcome);
    if (!m_thread.execute())
        return false;
    m_busy = true;
    if (m_view)
        m_view->setSubmitEnabled(false);
    return true;
}

// Busy is cleared and the fields dropped before the view check, so a request that ends with no
// view attached still frees the form for the next `send`.
void FormRequest::finished(quint64 ticket, const QString& reply) {
    m_busy = false;
    // The fields held passwords; nothing keeps them past the request.
    m_fields.clear();
    if (!m_view)
        return;
    m_view->setSubmitEnabled(true);
    // The window that asked has gone: its answer is not shown in another.
    if (ticket != m_ticket || !m_outcome)
        return;
    const FormOutcome outcome = m_outcome(reply);
    m_view->warn(outcome.text);
    // The message box is modal; the window is still the one that asked.
    if (outcome.closes && m_view && ticket == m_ticket)
        m_view->closeForm();
}

} // namespace vc
