#pragma once

#include "client/account/accountform.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vc {

struct AppState;
struct DeployConfig;

// The password window's texts, untrimmed.
struct PasswordInput {
    QString UserID;
    QString Upassword;  // old password
    QString Upassword1; // new password
    QString Upassword2; // new password again
};

// The first failing check of a submit, in the window's order.
std::optional<FormRefusal> passwordRefusal(const PasswordInput& input, int langindex);
// The request's four fields in order, trimmed.
QList<FormField> passwordFields(const PasswordInput& input);
FormOutcome passwordOutcome(const QString& reply, int langindex);
std::vector<std::pair<QString, QString>> passwordCaptions(int langindex);

struct PasswordChangeDeps {
    const DeployConfig& config;
    AppState& app;
    FormPost post = {};
};

// The password window's submit. The session keeps the password it logged in with.
class PasswordChange {
public:
    explicit PasswordChange(PasswordChangeDeps deps);

    // The window that is open, or nullptr once it closes.
    void attach(AccountFormView* view) { m_request.attach(view); }
    bool busy() const { return m_request.busy(); }
    void sButton1Click(const PasswordInput& input);

private:
    PasswordChangeDeps d;
    FormRequest m_request;
};

} // namespace vc
