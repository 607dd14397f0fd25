/*
 * Checks the texts shown while dialling and online. dialErrorText groups error codes under a few
 * messages in three languages, and isDialErrorState bounds which states count as errors.
 * kiloBytesText rounds byte counts to kilobytes. onlineTimeText renders an elapsed span as a clock
 * time, and the two traffic texts combine these pieces into a panel layout and a one-line layout.
 */
#include "client/common/text.h"
#include "client/tunnel/dialtexts.h"

#include <gtest/gtest.h>

namespace {

TEST(TunnelDialTexts, ErrorTextsByCodeAndLanguage) {
    struct Case {
        std::uint32_t code;
        const char* english;
        const char* chinese;
    };
    // Codes 930, 691, 619/800 and 633/756 each have their own message. 678, 720, 602 and 1000 all
    // share the "replace the line" message, so that text also serves as the fallback.
    const Case cases[] = {
        {930, "cannot be authenticated", "服务器无法进行身份验证"},
        {691, "Username or password cannot be verified", "用户名和密码无法验证"},
        {619, "May your network to limit or the line fault", "可能您的网络有限制或此线路存在故障"},
        {800, "May your network to limit or the line fault", "可能您的网络有限制或此线路存在故障"},
        {633, "System fault, please open the client or restart the computer",
         "系统故障，请重新打开客户端或重新启动电脑"},
        {756, "System fault, please open the client or restart the computer",
         "系统故障，请重新打开客户端或重新启动电脑"},
        {678, "Unable to connect, please replace the line", "无法连接，请更换线路"},
        {720, "Unable to connect, please replace the line", "无法连接，请更换线路"},
        {602, "Unable to connect, please replace the line", "无法连接，请更换线路"},
        {1000, "Unable to connect, please replace the line", "无法连接，请更换线路"},
    };
    // The form is a language prefix, the code, a space, then the message. Index 2 is English and
    // index 1 is simplified Chinese, while index 3 converts both prefix and message to traditional
    // characters.
    for (const Case& c : cases) {
        const QString n = QString::number(c.code);
        const QString zh = QString::fromUtf8(c.chinese);
        EXPECT_EQ(vc::dialErrorText(c.code, 2),
                  QStringLiteral("Error:") + n + QLatin1Char(' ') + QString::fromUtf8(c.english));
        EXPECT_EQ(vc::dialErrorText(c.code, 1),
                  QStringLiteral("错误：") + n + QLatin1Char(' ') + zh);
        EXPECT_EQ(vc::dialErrorText(c.code, 3), vc::toTraditional(QStringLiteral("错误：")) + n +
                                                    QLatin1Char(' ') + vc::toTraditional(zh));
    }
}

// The samples pin an inclusive range of 602 to 1000: 601 and 1001 just outside it are rejected, as
// are 0, 14 and the 0x2000 values.
TEST(TunnelDialTexts, ErrorStateRange) {
    for (std::uint32_t s : {601u, 1001u, 0u, 0x2000u, 0x2001u, 14u})
        EXPECT_FALSE(vc::isDialErrorState(s)) << s;
    for (std::uint32_t s : {602u, 691u, 1000u})
        EXPECT_TRUE(vc::isDialErrorState(s)) << s;
}

// Divides by 1000, not 1024, rounding to nearest with 500 going up (499 gives 0, 500 gives 1, 1024
// gives 1). The largest 32-bit count gives 4294967 without overflowing.
TEST(TunnelDialTexts, KiloBytesRoundToThousands) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0"},    {499, "0"},  {500, "1"},       {1499, "1"},
        {1501, "2"}, {1024, "1"}, {999999, "1000"}, {4294967295u, "4294967"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(vc::kiloBytesText(bytes), QString::fromLatin1(text)) << bytes;
}

// The start is 22:00, yet zero elapsed gives "00:00:00", so the text is elapsed time shown as a
// time of day. It wraps at 24 hours (25 h gives 01:00:00), and negative spans show as zero.
TEST(TunnelDialTexts, OnlineTimeIsTimeOfDay) {
    const QDateTime start(QDate(2024, 3, 1), QTime(22, 0, 0));
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},
        {65, "00:01:05"},
        {3600 * 10 + 61, "10:01:01"},
        {24 * 3600 - 1, "23:59:59"},
        {24 * 3600, "00:00:00"},
        {25 * 3600, "01:00:00"},
        {-30, "00:00:00"},
    };
    for (const auto& [secs, text] : cases)
        EXPECT_EQ(vc::onlineTimeText(start, start.addSecs(secs)), QString::fromLatin1(text))
            << secs;
}

TEST(TunnelDialTexts, TrafficTexts) {
    const QString t = QStringLiteral("01:00:00");
    // Both byte counts go through the kilobyte rounding: 1499 gives 1KB and 1501 gives 2KB.
    EXPECT_EQ(vc::trafficPanelText(2, 1499, 1501, t),
              QStringLiteral("Data:1KB/2KB  Time:01:00:00"));
    EXPECT_EQ(vc::trafficPanelText(1, 1499, 1501, t),
              QStringLiteral("已加速:1KB/2KB  在线时间:01:00:00"));
    // The line form has a space after "Data:", puts the suffix right after the second KB value,
    // and joins the time with "|". With index 3 the whole line is converted to traditional
    // characters.
    EXPECT_EQ(vc::trafficLineText(2, 0, 12345, QStringLiteral(" 127.0.5.1"), t),
              QStringLiteral("Data: 0KB/12KB 127.0.5.1|Time:01:00:00"));
    EXPECT_EQ(vc::trafficLineText(1, 0, 0, {}, t),
              QStringLiteral("已加速: 0KB/0KB|在线时间:01:00:00"));
    EXPECT_EQ(vc::trafficLineText(3, 0, 0, QStringLiteral("电信"), t),
              vc::toTraditional(QStringLiteral("已加速: 0KB/0KB电信|在线时间:01:00:00")));
}

} // namespace
