/*
 * Builds the password window's submit from pure steps. The refusal checks the four texts in window
 * order, the field list trims them for the request, and the outcome turns the service's reply into
 * a message and a close flag. The submit runs these through a FormRequest, which ignores clicks
 * while a request is out and posts off the UI thread.
 */
#include "client/account/passwordchange.h"

#include "client/base/appstate.h"
#include "client/common/langtext.h"
#include "client/service/endpoints.h"

namespace vc {

std::optional<FormRefusal> passwordRefusal(const PasswordInput& input, int langindex) {
    if (auto refusal = userIdRefusal(input.UserID, langindex))
        return refusal;
    // The old password is only checked for being empty; unlike the new one, its length is not
    // checked.
    if (input.Upassword.trimmed().isEmpty())
        return FormRefusal{langText(langindex, QStringLiteral("Password cannot be empty"),
                                    QStringLiteral("旧密码不能为空")),
                           FormFocus::Upassword};
    if (shortPassword(input.Upassword1))
        return FormRefusal{
            langText(langindex, QStringLiteral("Need at least 6"), QStringLiteral("新密码至少6位")),
            FormFocus::Upassword1};
    // Returns nothing when the confirmation matches, which lets the submit go ahead; a mismatch
    // moves the focus to the new password.
    return confirmRefusal(input.Upassword1, input.Upassword2, FormFocus::Upassword1, langindex);
}

QList<FormField> passwordFields(const PasswordInput& input) {
    return {
        {QStringLiteral("UserID"), input.UserID.trimmed()},
        {QStringLiteral("Upassword"), input.Upassword.trimmed()},
        {QStringLiteral("Upassword1"), input.Upassword1.trimmed()},
        {QStringLiteral("Upassword2"), input.Upassword2.trimmed()},
    };
}

// Only the exact replies "1" and "ok" are recognised; anything else, an empty reply included, gets
// the failure text and leaves the window open.
FormOutcome passwordOutcome(const QString& reply, int langindex) {
    static constexpr FormReplyRow rows[] = {
        {QLatin1StringView("1"),
         "The user name or password is incorrect, please check and try again",
         "用户名或密码不对，请核对后再试", false},
        {QLatin1StringView("ok"), "Successfully updated", "修改成功", true},
    };
    return formOutcome(reply, rows, "update failed, please try again later", "修改失败，请稍后再试",
                       langindex);
}

std::vector<std::pair<QString, QString>> passwordCaptions(int langindex) {
    const auto t = [langindex](const char* english, const char* chinese) {
        return langText(langindex, QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    return {
        {QStringLiteral("Form4"), t("Update Password", "修改密码")},
        {QStringLiteral("sLabel1"), t("UserID:", "用户名:")},
        {QStringLiteral("sLabel2"), t("Password:", "旧密码:")},
        {QStringLiteral("sLabel3"), t("New Password:", "新密码:")},
        {QStringLiteral("sLabel4"), t("Confirm Password:", "确认密码:")},
        {QStringLiteral("sButton1"), t("Submit", "修改")},
        {QStringLiteral("sButton2"), t("Cancel", "取消")},
    };
}

// m_request is built from d.post, so d must stay declared before m_request in the class.
PasswordChange::PasswordChange(PasswordChangeDeps deps) : d(std::move(deps)), m_request(d.post) {}

void PasswordChange::sButton1Click(const PasswordInput& input) {
    if (!m_request.ready())
        return;
    if (m_request.refuse(passwordRefusal(input, d.app.langindex)))
        return;
    // The language index is captured by value, so the reply's message uses the language in force
    // at the click.
    const int lang = d.app.langindex;
    m_request.send(myPassSaveAddress(d.config), passwordFields(input),
                   [lang](const QString& reply) { return passwordOutcome(reply, lang); });
}

} // namespace vc
