#pragma once

#include <QString>

namespace vc {

// The preferences as the client reads them while it runs: flags as "2" (on)
// and "1" (off), intervals and the key name as the texts of their edits. The
// settings load them from HKCU at start-up and at every opening of the window;
// the DNS server list itself is the DNS manager's `vpndns`.
struct Preferences {
    QString aclcheck = QStringLiteral("1");
    QString acltime = QStringLiteral("180");
    QString acldelcheck = QStringLiteral("1");
    QString shortcutkeycheck = QStringLiteral("1");
    QString shortcutname = QStringLiteral("F6");
    QString shortcutdelcheck = QStringLiteral("1");
    QString redialcheck = QStringLiteral("1");
    QString redialtime = QStringLiteral("30");
    QString taskmincheck = QStringLiteral("1");
    QString stoplocalcheck = QStringLiteral("1");
    QString dnsindex;

    static bool on(const QString& flag) { return flag == QLatin1String("2"); }
};

} // namespace vc
