/*
 * Checks the helpers that produce values for a dial entry. dialEntryNameAt and uniqueIdAt derive a
 * name and an ID from a time, with the ID drawing its digits from a given random generator.
 * vpnDeviceName picks a device name by language index and dial mode. connectEntry turns
 * EntryOptions into the RasEntry flags, including when strong encryption and the remote default
 * gateway apply.
 */
#include "client/common/text.h"
#include "client/tunnel/connectvalues.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using vc::DialMode;

// Builds a QDateTime with the default time spec from its parts.
QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(TunnelConnectValues, EntryNameAndUniqueIdFormat) {
    struct Case {
        QDateTime time;
        const char* name;
    };
    // The expected names show the layout: month and day padded to two digits, hour, minute and
    // second unpadded, and milliseconds padded to at least two. So 01-02 03:04:05.005 gives
    // "01"+"02"+"3"+"4"+"5"+"05", 9 characters, and 12-31 23:59:58.999 gives 13.
    const Case cases[] = {
        {at(2024, 1, 2, 3, 4, 5, 5), "010234505"},            // shortest: 9 characters
        {at(2024, 12, 31, 23, 59, 58, 999), "1231235958999"}, // longest: 13
        {at(2024, 7, 9, 0, 0, 0, 0), "070900000"},
        {at(2024, 7, 9, 10, 5, 30, 40), "07091053040"},
    };
    // A fixed seed makes the generated digits repeatable from run to run.
    QRandomGenerator random(7);
    for (const Case& c : cases) {
        const QString name = vc::dialEntryNameAt(c.time);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_GE(name.size(), 9);
        EXPECT_LE(name.size(), 13);
        const QString id = vc::uniqueIdAt(c.time, random);
        // The year, the entry's time part, then exactly eight digits.
        EXPECT_TRUE(id.startsWith(QStringLiteral("2024") + name)) << id.toStdString();
        EXPECT_EQ(id.size(), 4 + name.size() + 8);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}$")).match(id.right(8)).hasMatch());
    }
}

// Twenty IDs for the same time must not all share one eight-digit tail, so the tail comes from the
// generator and not from the time.
TEST(TunnelConnectValues, UniqueIdDigitsVary) {
    QRandomGenerator random(1);
    const QDateTime t = at(2024, 1, 1, 1, 1, 1, 1);
    QSet<QString> tails;
    for (int i = 0; i < 20; ++i)
        tails.insert(vc::uniqueIdAt(t, random).right(8));
    EXPECT_GT(tails.size(), 1);
}

// Index 2 gives the English name, and indices 1 and 0 give simplified Chinese. Index 3 gives the
// traditional conversion of the Chinese text. Mode One maps to PPTP and mode Two to L2TP.
TEST(TunnelConnectValues, DeviceNamesByLanguageAndMode) {
    EXPECT_EQ(vc::vpnDeviceName(2, DialMode::One), QStringLiteral("WAN Miniport (PPTP)"));
    EXPECT_EQ(vc::vpnDeviceName(2, DialMode::Two), QStringLiteral("WAN Miniport (L2TP)"));
    EXPECT_EQ(vc::vpnDeviceName(1, DialMode::One), QStringLiteral("WAN 微型端口 (PPTP)"));
    EXPECT_EQ(vc::vpnDeviceName(0, DialMode::Two), QStringLiteral("WAN 微型端口 (L2TP)"));
    EXPECT_EQ(vc::vpnDeviceName(3, DialMode::Two),
              vc::toTraditional(QStringLiteral("WAN 微型端口 (L2TP)")));
}

TEST(TunnelConnectValues, EntryForModesAndEncryption) {
    vc::EntryOptions o;
    o.name = QStringLiteral("010234505");
    o.serverip = QStringLiteral("127.0.5.1");
    o.langindex = 2;

    struct Case {
        DialMode mode;
        bool strong;
        bool expectStrong;
    };
    // Strong encryption takes effect only in mode One, and in mode Two the request is ignored.
    // PAP, CHAP and MS-CHAP are allowed exactly when encryption is not strong, while MS-CHAPv2 and
    // the encryption requirements hold in every case.
    const Case cases[] = {
        {DialMode::One, true, true}, {DialMode::One, false, false}, {DialMode::Two, true, false}};
    for (const Case& c : cases) {
        o.mode = c.mode;
        o.strongEncryption = c.strong;
        const vc::RasEntry e = vc::connectEntry(o);
        EXPECT_EQ(e.name, o.name);
        EXPECT_EQ(e.server, o.serverip);
        EXPECT_EQ(e.deviceType, QStringLiteral("vpn"));
        EXPECT_EQ(e.l2tpOnly, c.mode == DialMode::Two);
        EXPECT_EQ(e.maximumEncryption, c.expectStrong);
        EXPECT_EQ(e.allowPap, !c.expectStrong);
        EXPECT_EQ(e.allowChap, !c.expectStrong);
        EXPECT_EQ(e.allowMsChap, !c.expectStrong);
        EXPECT_TRUE(e.allowMsChapV2);
        EXPECT_TRUE(e.requireEncryptedPassword);
        EXPECT_TRUE(e.requireDataEncryption);
        EXPECT_TRUE(e.customEncryption);
        EXPECT_FALSE(e.promoteAlternates);
        EXPECT_FALSE(e.remoteDefaultGateway);
    }
}

// The remote default gateway is used only when nogame is exactly "2": "22", "1" and empty all
// leave it off.
TEST(TunnelConnectValues, RemoteGatewayOnlyWithoutGame) {
    vc::EntryOptions o;
    o.nogame = QStringLiteral("2");
    EXPECT_TRUE(vc::connectEntry(o).remoteDefaultGateway);
    for (const char* v : {"1", "", "22"}) {
        o.nogame = QString::fromLatin1(v);
        EXPECT_FALSE(vc::connectEntry(o).remoteDefaultGateway) << v;
    }
}

} // namespace
