#pragma once

#include <QString>
#include <optional>

namespace vc {

class Registry;
class SecretBox;

// The login window's values under HKEY_CURRENT_USER "Software\velocorclient".
struct RememberedValues {
    bool savepassword = false; // chkpass
    QString username;          // filled only when savepassword is true
    QString password;          // plain; filled only when savepassword is true
    // A protected password is stored but no longer opens (its key is missing or
    // damaged): the box stays empty and the user is told once.
    bool passwordUnreadable = false;
    bool readmyagree = false; // myagree
    // The `lang` item to select and apply: nullopt when `savelang` is missing, empty,
    // not a number or names no item (then nothing is applied).
    std::optional<int> savelang;
};

// The values of the login boxes when they are saved.
struct LoginBoxValues {
    bool chkpass = false;
    bool myagree = false;
    int langItem = -1;
    QString user; // untrimmed
    QString pass; // untrimmed
};

// What the login window's status line says when the remembered password is unreadable.
QString unreadablePasswordText(int langindex);

class RememberedStore {
public:
    static constexpr QLatin1StringView kKey{"Software\\velocorclient"};

    RememberedStore(Registry& registry, SecretBox& secrets);

    // At window creation. A missing key or value reads as its default.
    RememberedValues read() const;
    // At a successful login: savepassword, readmyagree, savelang, and with chkpass
    // also username and password (protected). False when the store refused a write;
    // the values after it are then not written.
    bool saveAtLogin(const LoginBoxValues& boxes);
    // At every close of the window: savepassword and readmyagree only.
    bool saveAtClose(bool chkpass, bool myagree);
    // Drops a stored password that can no longer be read, so it is reported once.
    bool forgetPassword();

private:
    Registry& m_registry;
    SecretBox& m_secrets;
};

} // namespace vc
