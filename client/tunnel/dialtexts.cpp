/*
 * Turns dial state numbers and traffic counters into the texts shown to the user. Error codes get
 * a fixed message per code, with a general message for unknown codes. Byte counts are rounded to
 * kilobytes, and the online time wraps at a day.
 */
#include "client/tunnel/dialtexts.h"

#include "client/common/langtext.h"
#include "client/common/text.h"

namespace vc {

bool isDialErrorState(std::uint32_t state) {
    // The connected state lies outside this range, so a connected state never counts as an error.
    return state >= 602 && state <= 1000;
}

QString dialErrorText(std::uint32_t code, int langindex) {
    QString english;
    QString chinese;
    switch (code) {
    // Codes 619 and 800 share one message, and so do 633 and 756. Every code not listed gets the
    // general advice to change lines.
    case 930:
        english = QStringLiteral("cannot be authenticated");
        chinese = QStringLiteral("服务器无法进行身份验证");
        break;
    case 691:
        english = QStringLiteral("Username or password cannot be verified");
        chinese = QStringLiteral("用户名和密码无法验证");
        break;
    case 619:
    case 800:
        english = QStringLiteral("May your network to limit or the line fault");
        chinese = QStringLiteral("可能您的网络有限制或此线路存在故障");
        break;
    case 633:
    case 756:
        english = QStringLiteral("System fault, please open the client or restart the computer");
        chinese = QStringLiteral("系统故障，请重新打开客户端或重新启动电脑");
        break;
    default:
        english = QStringLiteral("Unable to connect, please replace the line");
        chinese = QStringLiteral("无法连接，请更换线路");
        break;
    }
    const QString number = QString::number(code);
    // Example: code 800 in English gives "Error:800 May your network to limit or the line fault".
    return langText(langindex, QStringLiteral("Error:"), QStringLiteral("错误：")) + number +
           QLatin1Char(' ') + langText(langindex, english, chinese);
}

QString kiloBytesText(std::uint32_t bytes) {
    // The count is widened to 64 bits so that adding 500 near the 32-bit maximum cannot wrap.
    // Example: 1499 gives 1, and 1500 gives 2.
    return QString::number((static_cast<std::uint64_t>(bytes) + 500) / 1000);
}

QString onlineTimeText(const QDateTime& start, const QDateTime& now) {
    qint64 seconds = start.secsTo(now);
    // An invalid time or a start later than `now` shows 00:00:00 instead of a negative time.
    if (seconds < 0 || !start.isValid() || !now.isValid())
        seconds = 0;
    // Example: 90061 s (25 h 1 min 1 s) leaves 3661 s after the day is removed, which reads
    // 01:01:01.
    seconds %= 24 * 3600;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString trafficPanelText(int langindex, std::uint32_t sent, std::uint32_t received,
                         const QString& online) {
    return langText(langindex, QStringLiteral("Data:"), QStringLiteral("已加速:")) +
           kiloBytesText(sent) + QStringLiteral("KB/") + kiloBytesText(received) +
           QStringLiteral("KB") +
           langText(langindex, QStringLiteral("  Time:"), QStringLiteral("  在线时间:")) + online;
}

QString trafficLineText(int langindex, std::uint32_t sent, std::uint32_t received,
                        const QString& ipremote, const QString& online) {
    // Only language index 3 converts the remote text, using `toTraditional`.
    const QString remote = langindex == 3 ? toTraditional(ipremote) : ipremote;
    return langText(langindex, QStringLiteral("Data: "), QStringLiteral("已加速: ")) +
           kiloBytesText(sent) + QStringLiteral("KB/") + kiloBytesText(received) +
           QStringLiteral("KB") + remote +
           langText(langindex, QStringLiteral("|Time:"), QStringLiteral("|在线时间:")) + online;
}

} // namespace vc
