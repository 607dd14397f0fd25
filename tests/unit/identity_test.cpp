/*
 * Tests the Linux identity helpers and the gateway MAC lookup. localHostAddress resolves a host
 * name, and osProductName reads PRETTY_NAME from an os-release style file and appends the word
 * size. computerName and currentUserSid have fixed forms. gatewayAdapterMac takes the first
 * route's next hop from a RouteTable and returns the MAC of the adapter whose gateway matches;
 * FakeRoutes serves preset routes and adapters so each case controls both.
 */
#include "client/platform/gatewaymac.h"
#include "client/platform/linux/linuxidentity.h"
#include "client/platform/routetable.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

// Pointer size picks the suffix that osProductName appends.
const QString kBits = sizeof(void*) == 8 ? QStringLiteral("(64)") : QStringLiteral("(32)");

TEST(LocalHostAddress, ResolvesLoopbackOnly) {
    const auto numeric = vc::localHostAddress(QStringLiteral("127.1.2.3"));
    EXPECT_TRUE(numeric.found);
    EXPECT_EQ(numeric.address, QStringLiteral("127.1.2.3"));

    // Only the 127. prefix is checked, since "localhost" may map to any loopback address.
    const auto named = vc::localHostAddress(QStringLiteral("localhost"));
    EXPECT_TRUE(named.found);
    EXPECT_TRUE(named.address.startsWith(QStringLiteral("127."))) << qPrintable(named.address);

    // An empty name is not resolved: found is false and the address is empty.
    const auto empty = vc::localHostAddress(QString());
    EXPECT_FALSE(empty.found);
    EXPECT_TRUE(empty.address.isEmpty());
}

// Single or double quotes are removed and backslash escapes undone. A missing key or an empty file
// gives an empty product that still carries the " (64)" or " (32)" suffix.
TEST(OsProductName, PrettyNameWithWordSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* content;
        QString product;
    } cases[] = {
        {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         QStringLiteral("Debian GNU/Linux 12 (bookworm)")},
        {"PRETTY_NAME='Single Quoted'\n", QStringLiteral("Single Quoted")},
        {"PRETTY_NAME=Bare\n", QStringLiteral("Bare")},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", QStringLiteral("Say \"hi\"")},
        {"NAME=NoPretty\n", QString()},
        {"", QString()},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("os-release-%1").arg(n++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_EQ(vc::osProductName(path), c.product + QLatin1Char(' ') + kBits) << c.content;
    }
    // A missing file is treated like one without PRETTY_NAME: a space and the word size.
    EXPECT_EQ(vc::osProductName(dir.filePath(QStringLiteral("missing"))), QLatin1Char(' ') + kBits);
}

TEST(MachineIdentifiers, Forms) {
    // The name is at most 15 characters, and the SID has the form S-1-22-1- followed by digits.
    EXPECT_LE(vc::computerName().size(), 15);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^S-1-22-1-\\d+$"))
                    .match(vc::currentUserSid())
                    .hasMatch())
        << qPrintable(vc::currentUserSid());
}

std::uint32_t ip(const char* dotted) {
    in_addr a{};
    // inet_pton writes the address in network byte order, the form stored in RouteRow::nextHop
    // here.
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

class FakeRoutes : public vc::RouteTable {
public:
    std::optional<std::vector<vc::RouteRow>> table;
    std::vector<vc::AdapterInfo> list;

    std::optional<std::vector<vc::RouteRow>> routes() const override { return table; }
    // Only routes and adapters matter here; the other reads return an empty optional and both
    // route changes report failure.
    std::optional<std::vector<vc::AddressRow>> addresses() const override { return {}; }
    std::optional<std::vector<vc::NeighbourRow>> neighbours() const override { return {}; }
    std::vector<vc::AdapterInfo> adapters() const override { return list; }
    bool addRoute(const vc::RouteRow&) override { return false; }
    bool deleteRoute(const vc::RouteRow&) override { return false; }
};

vc::RouteRow via(const char* hop) {
    vc::RouteRow r;
    r.nextHop = ip(hop);
    return r;
}

vc::AdapterInfo adapter(const char* gateway, QByteArray mac) {
    vc::AdapterInfo a;
    a.gateway = QString::fromLatin1(gateway);
    a.mac = std::move(mac);
    return a;
}

TEST(GatewayAdapterMac, AdapterOfFirstRoutesNextHop) {
    const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
    const QByteArray other = QByteArray::fromHex("aabbccddeeff");
    const struct {
        const char* name;
        std::optional<std::vector<vc::RouteRow>> routes;
        std::vector<vc::AdapterInfo> adapters;
        QString mac;
    } cases[] = {
        {"match",
         std::vector{via("192.168.1.1")},
         {adapter("10.0.0.1", other), adapter("192.168.1.1", mac)},
         QStringLiteral("00-1A-2B-3C-4D-5E")},
        {"padded gateway",
         std::vector{via("192.168.1.1")},
         {adapter("192.168.  1.  1", mac)},
         QStringLiteral("00-1A-2B-3C-4D-5E")},
        {"first matching adapter wins",
         std::vector{via("10.0.0.1")},
         {adapter("10.0.0.1", other), adapter("10.0.0.1", mac)},
         QStringLiteral("AA-BB-CC-DD-EE-FF")},
        {"no address",
         std::vector{via("10.0.0.1")},
         {adapter("10.0.0.1", QByteArray())},
         QStringLiteral("00-00-00-00-00-00")},
        {"only the first route counts",
         std::vector{via("10.9.9.9"), via("192.168.1.1")},
         {adapter("192.168.1.1", mac)},
         QString()},
        {"no gateway", std::vector{via("0.0.0.0")}, {adapter("", mac)}, QString()},
        {"empty table", std::vector<vc::RouteRow>{}, {adapter("10.0.0.1", mac)}, QString()},
        {"unreadable table", std::nullopt, {adapter("10.0.0.1", mac)}, QString()},
    };
    for (const auto& c : cases) {
        FakeRoutes t;
        t.table = c.routes;
        t.list = c.adapters;
        EXPECT_EQ(vc::gatewayAdapterMac(t), c.mac) << c.name;
    }
}

} // namespace
