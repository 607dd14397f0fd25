/*
 * Builds the values one connect writes: a time-stamped phone-book entry name, a session id with
 * eight random digits appended, the language-specific VPN miniport name, and the phone-book entry
 * itself. The entry name and session id share one time format, so both come from the same moment
 * when given the same `time`.
 */
#include "client/tunnel/connectvalues.h"

#include "client/common/langtext.h"

namespace vc {

namespace {

// Time part shared by the entry name and the session id, after the year.
QString monthToMillis(const QDateTime& time) {
    // Example: 3 March, 09:05:07.004 gives "03" "03" "9" "5" "7" "04", so "030395704". Only the
    // month, the day and the milliseconds are padded.
    const QDate d = time.date();
    const QTime t = time.time();
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .arg(t.msec(), 2, 10, QLatin1Char('0'));
}

} // namespace

QString dialEntryNameAt(const QDateTime& time) {
    return monthToMillis(time);
}

// The year is padded to four digits ahead of the shared time part. Each of the eight appended
// digits is `bounded(10)`, 0 to 9, added to '0'.
QString uniqueIdAt(const QDateTime& time, QRandomGenerator& random) {
    QString id =
        QStringLiteral("%1").arg(time.date().year(), 4, 10, QLatin1Char('0')) + monthToMillis(time);
    for (int i = 0; i < 8; ++i)
        id += QLatin1Char(static_cast<char>('0' + random.bounded(10)));
    return id;
}

QString vpnDeviceName(int langindex, DialMode mode) {
    const bool pptp = mode == DialMode::One;
    return langText(
        langindex,
        pptp ? QStringLiteral("WAN Miniport (PPTP)") : QStringLiteral("WAN Miniport (L2TP)"),
        pptp ? QStringLiteral("WAN 微型端口 (PPTP)") : QStringLiteral("WAN 微型端口 (L2TP)"));
}

RasEntry connectEntry(const EntryOptions& options) {
    RasEntry e;
    e.name = options.name;
    e.deviceType = QStringLiteral("vpn");
    e.deviceName = vpnDeviceName(options.langindex, options.mode);
    e.l2tpOnly = options.mode == DialMode::Two;
    e.server = options.serverip;
    e.ipHeaderCompression = true;
    e.softwareCompression = true;
    // The remote default gateway, i.e. all traffic through the tunnel, is set only for the exact
    // text "2".
    e.remoteDefaultGateway = options.nogame == QLatin1String("2");
    e.previewCredentials = true;
    e.customEncryption = true;
    e.promoteAlternates = false;
    e.requireDataEncryption = true;
    e.requireEncryptedPassword = true;
    // The strong set needs the PPTP miniport of the current language, i.e. mode one.
    const bool strong =
        options.strongEncryption && e.deviceName == vpnDeviceName(options.langindex, DialMode::One);
    e.maximumEncryption = strong;
    e.allowPap = !strong;
    e.allowChap = !strong;
    e.allowMsChap = !strong;
    e.allowMsChapV2 = true;
    return e;
}

} // namespace vc
