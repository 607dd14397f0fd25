/*
 * Keeps the login window's remembered values under kKey: each operation opens the key through a
 * `strings` helper, then selects a value name before each read or write. read turns the stored
 * values into a RememberedValues, leaving every default when the key cannot be opened, and passes
 * the stored password through SecretBox to get plain text. saveAtLogin and saveAtClose write in a
 * fixed order and stop at the first refused write, so the values after it keep their old contents.
 */
#include "client/login/rememberedvalues.h"

#include "client/common/langtext.h"
#include "client/common/secretbox.h"
#include "client/common/stringtool.h"
#include "client/platform/registry.h"

namespace vc {

namespace {

// Number of `lang` items: a stored savelang of "0", "1" or "2" is used; "3", "-1" or "x" leaves
// savelang nullopt.
constexpr int kLangItems = 3;

} // namespace

QString unreadablePasswordText(int langindex) {
    return langText(langindex,
                    QStringLiteral("The remembered password can no longer be read, please enter "
                                   "it again"),
                    QStringLiteral("记住的密码已无法读取，请重新输入密码"));
}

RememberedStore::RememberedStore(Registry& registry, SecretBox& secrets)
    : m_registry(registry), m_secrets(secrets) {}

RememberedValues RememberedStore::read() const {
    RememberedValues out;
    strings reg(&m_registry);
    if (!reg.openKey(kKey))
        return out;
    reg.selectValue(QStringLiteral("savepassword"));
    out.savepassword = reg.readBool();
    if (out.savepassword) {
        reg.selectValue(QStringLiteral("username"));
        out.username = reg.readText();
        reg.selectValue(QStringLiteral("password"));
        // Older clients stored it plain; such a value comes back unchanged.
        const std::optional<QString> plain = m_secrets.tryUnprotect(reg.readText());
        // A password that cannot be opened leaves the box empty and sets passwordUnreadable, which
        // the window reports before calling forgetPassword.
        out.password = plain.value_or(QString());
        out.passwordUnreadable = !plain;
    }
    reg.selectValue(QStringLiteral("readmyagree"));
    out.readmyagree = reg.readBool();
    reg.selectValue(QStringLiteral("savelang"));
    bool number = false;
    const int item = reg.readText().toInt(&number);
    if (number && item >= 0 && item < kLangItems)
        out.savelang = item;
    return out;
}

bool RememberedStore::saveAtLogin(const LoginBoxValues& boxes) {
    strings reg(&m_registry);
    if (!reg.openKey(kKey))
        return false;
    reg.selectValue(QStringLiteral("savepassword"));
    if (!reg.writeBool(boxes.chkpass))
        return false;
    reg.selectValue(QStringLiteral("readmyagree"));
    if (!reg.writeBool(boxes.myagree))
        return false;
    reg.selectValue(QStringLiteral("savelang"));
    if (!reg.writeText(QString::number(boxes.langItem)))
        return false;
    // With chkpass unticked, username and password keep their stored text; read skips them because
    // savepassword is now false.
    if (!boxes.chkpass)
        return true;
    reg.selectValue(QStringLiteral("username"));
    if (!reg.writeText(boxes.user))
        return false;
    // Never in the clear: when no key can be had the value is emptied instead, so an
    // older password is not offered with the new user name.
    reg.selectValue(QStringLiteral("password"));
    return reg.writeText(m_secrets.protect(boxes.pass));
}

bool RememberedStore::forgetPassword() {
    // Removes only the password value; the user name and both flags stay.
    return m_registry.deleteValue(Hive::CurrentUser, kKey, QStringLiteral("password"));
}

bool RememberedStore::saveAtClose(bool chkpass, bool myagree) {
    strings reg(&m_registry);
    if (!reg.openKey(kKey))
        return false;
    reg.selectValue(QStringLiteral("savepassword"));
    if (!reg.writeBool(chkpass))
        return false;
    reg.selectValue(QStringLiteral("readmyagree"));
    return reg.writeBool(myagree);
}

} // namespace vc
