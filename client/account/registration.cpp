/*
 * Checks, packs and submits the registration form. The refusal runs the window's checks in order
 * and stops at the first that fails. The field list adds the machine identifiers to the trimmed
 * texts, and the outcome maps the service's reply. The submit makes sure the session has a system
 * host before building the posting address from it, then sends through a FormRequest.
 */
#include "client/account/registration.h"

#include "client/account/picturecode.h"
#include "client/base/appstate.h"
#include "client/common/langtext.h"
#include "client/platform/gatewaymac.h"
#include "client/platform/identity.h"
#include "client/service/endpoints.h"
#include "client/service/session.h"

namespace vc {

// The identifiers come from the identity object, except the MAC, which is that of the adapter
// found through the route table.
MachineIds machineIdsOf(const RouteTable& routes, const Identity& machine) {
    return {machine.userSid(), gatewayAdapterMac(routes), machine.computerName(),
            machine.osProductName()};
}

std::optional<FormRefusal> registrationRefusal(const RegistrationInput& input,
                                               const QString& yzmcode, bool vpnconnected,
                                               int langindex) {
    // These first two refusals carry no focus, and they bypass langText, so their text is Chinese
    // in either language.
    if (!input.agreed)
        return FormRefusal{QStringLiteral("请阅读并同意用户协议和隐私政策")};
    // The picture code is checked before the connection state and the user name, so a wrong code
    // is reported even when other fields are also wrong.
    if (!pictureCodeMatches(input.yzmstr, yzmcode))
        return FormRefusal{QStringLiteral("验证码不对，请核对后再操作")};
    if (vpnconnected)
        return FormRefusal{langText(langindex,
                                    QStringLiteral("Please disconnect before you operate"),
                                    QStringLiteral("请您断开连接后进行操作"))};
    if (auto refusal = userIdRefusal(input.UserID, langindex))
        return refusal;
    // There is no separate empty check here: a blank password trims to nothing and fails this
    // length check.
    if (shortPassword(input.Upassword))
        return FormRefusal{
            langText(langindex, QStringLiteral("Need at least 6"), QStringLiteral("密码至少6位")),
            FormFocus::Upassword};
    return confirmRefusal(input.Upassword, input.Upassword2, FormFocus::Upassword, langindex);
}

// User_True, User_QQ and User_Address are always posted as empty strings.
QList<FormField> registrationFields(const RegistrationInput& input, const MachineIds& ids) {
    return {
        {QStringLiteral("UserID"), input.UserID.trimmed()},
        {QStringLiteral("Upassword"), input.Upassword.trimmed()},
        {QStringLiteral("Upassword2"), input.Upassword2.trimmed()},
        {QStringLiteral("User_True"), QString()},
        {QStringLiteral("User_Mobile"), input.User_Mobile.trimmed()},
        {QStringLiteral("Email_Address"), input.Email_Address.trimmed()},
        {QStringLiteral("User_QQ"), QString()},
        {QStringLiteral("User_Address"), QString()},
        {QStringLiteral("usersid"), ids.usersid.trimmed()},
        {QStringLiteral("usermac"), ids.usermac.trimmed()},
        {QStringLiteral("userpcname"), ids.userpcname.trimmed()},
        {QStringLiteral("userosname"), ids.userosname.trimmed()},
    };
}

// Replies "1" and "2" show their message and keep the window open; only "ok" closes it.
FormOutcome registrationOutcome(const QString& reply, int langindex) {
    static constexpr FormReplyRow rows[] = {
        {QLatin1StringView("1"),
         "Has stopped registration function, please contact customer service",
         "已经停止注册功能，请联系客服", false},
        {QLatin1StringView("2"), "User name already exists, please re-enter a new name",
         "用户名已经存在，请重新输入用户名", false},
        {QLatin1StringView("ok"), "Successfully registered", "注册成功", true},
    };
    return formOutcome(reply, rows, "Registration failed, please try again", "注册失败，请再试",
                       langindex);
}

std::vector<std::pair<QString, QString>> registrationCaptions(int langindex) {
    const auto t = [langindex](const char* english, const char* chinese) {
        return langText(langindex, QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    return {
        {QStringLiteral("Form2"), t("Register", "帐户注册")},
        {QStringLiteral("sLabel1"), t("UserName:", "用户名:")},
        {QStringLiteral("sLabel2"), t("Password:", "密码:")},
        {QStringLiteral("sLabel3"), t("Confirm Password:", "确认密码:")},
        {QStringLiteral("sLabel4"), t("Full name:", "姓名:")},
        {QStringLiteral("sLabel5"), t("Phone:", "手机:")},
        {QStringLiteral("sLabel6"), t("E-Mail:", "邮箱:")},
        {QStringLiteral("sLabel8"), t("QQ:", "QQ:")},
        {QStringLiteral("sLabel7"), t("Address:", "地址:")},
        {QStringLiteral("sLabel9"), t("need to fill in 1", "联系信息至少要填写一项")},
        {QStringLiteral("sButton1"), t("Submit", "注册")},
        {QStringLiteral("sButton2"), t("Cancel", "取消")},
    };
}

Registration::Registration(RegistrationDeps deps) : d(std::move(deps)), m_request(d.post) {}

void Registration::sButton1Click(const RegistrationInput& input, const QString& yzmcode) {
    // A click while a request is out, or with no window attached, does nothing: no check runs and
    // no message shows.
    if (!m_request.ready())
        return;
    if (m_request.refuse(
            registrationRefusal(input, yzmcode, d.app.vpnconnected.load(), d.app.langindex)))
        return;
    // Kept for the rest of the run, as the legal pages keep theirs.
    d.mysession.update([this](SessionFields& f) {
        // Only an empty system host is filled with the seed host, and this happens before the
        // posting address below is built from the session.
        if (f.sysdomainname.isEmpty())
            f.sysdomainname = seedHostValue(d.config);
    });
    // With no machine-id provider, all four identifiers are posted empty.
    const MachineIds ids = d.machineIds ? d.machineIds() : MachineIds{};
    // Copied by value so the reply's message keeps the language of the click.
    const int lang = d.app.langindex;
    m_request.send(d.mysession.address(kUserSelfNewSave), registrationFields(input, ids),
                   [lang](const QString& reply) { return registrationOutcome(reply, lang); });
}

} // namespace vc
