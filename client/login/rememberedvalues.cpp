#include "client/login/rememberedvalues.h"

#include "client/common/secretbox.h"
#include "client/common/stringtool.h"

namespace vc {

namespace {

constexpr int kLangItems = 3;

} // namespace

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
        // Older clients stored it plain; unprotect returns such a value unchanged.
        out.password = m_secrets.unprotect(reg.readText());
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
