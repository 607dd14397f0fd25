/*
 * Tests how service addresses are built. fillPlaceholders replaces host placeholder words in URL
 * templates with the fields of a HostValues, and fixed-host addresses are taken from a
 * DeployConfig. The query builders percent-encode their values. Tmysession holds the live
 * SessionFields whose hosts feed address(), and the last test races a writer thread against
 * hosts() reads to catch a half-replaced host string.
 */
#include "client/service/endpoints.h"
#include "client/service/http.h"
#include "client/service/session.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace vc;

// Five different hosts, so each expected URL proves which field its template used.
HostValues distinctHosts() {
    return {QStringLiteral("sys.test"), QStringLiteral("sys2.test"), QStringLiteral("web.test"),
            QStringLiteral("wap.test"), QStringLiteral("ip.test")};
}

// The sys host serves the user, main-net and status checks; sys2 serves the line and route lists;
// ip, web and wap each serve one template.
TEST(Endpoints, EachTemplateTakesItsOwnHost) {
    struct Case {
        QString tmpl;
        QString expected;
    } cases[] = {
        {kUserCheck, "http://sys.test/api/pc/int/usercheckvcnet2112.php"},
        {kMainNetCheck, "http://sys.test/api/pc/int/mainnetcheckvcnet2112.php"},
        {kLineList, "http://sys2.test/api/pc/int/linelistvcnet2112.php"},
        {kFlushLineList, "http://sys2.test/api/pc/int/flushlinelistvcnet2112.php"},
        {kRouteList, "http://sys2.test/api/pc/int/routelistvcnet2112.php"},
        {kStatusCheck, "http://sys.test/api/pc/int/statusheckvcnet2112.php"},
        {kIpShow, "http://ip.test/api/pc/int/ipshowvcnet2112.php"},
        {kMainTopPage, "http://web.test/api/pc/vcnetclient2112/maintop.htm"},
        {kUserInfoWapPage, "http://wap.test/api/pc/vcnetpc/userinfo_wap_appvcnet.php"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillPlaceholders(c.tmpl, distinctHosts()), c.expected);
}

TEST(Endpoints, PlaceholderRules) {
    struct Case {
        const char* name;
        QString tmpl;
        QString sys;
        QString expected;
    } cases[] = {
        {"twice", "http://sys_domainname/a?next=sys_domainname", "h1", "http://h1/a?next=h1"},
        {"with port", kUserCheck, "127.0.0.5:8000",
         "http://127.0.0.5:8000/api/pc/int/usercheckvcnet2112.php"},
        {"empty host", kDateCheck, "", "http:///api/pc/int/datecheckvcnet2112.php"},
        {"value holds a placeholder word", "http://sys_domainname/x", "web_domainname",
         "http://web_domainname/x"},
        {"value holds its own placeholder", "http://sys_domainname/sys_domainname",
         "sys_domainname", "http://sys_domainname/sys_domainname"},
        {"case-sensitive", "http://SYS_DOMAINNAME/x", "h1", "http://SYS_DOMAINNAME/x"},
        {"no placeholder", "http://127.0.0.1/x", "h1", "http://127.0.0.1/x"},
    };
    for (const Case& c : cases) {
        HostValues hosts = distinctHosts();
        hosts.sysdomainname = c.sys;
        EXPECT_EQ(fillPlaceholders(c.tmpl, hosts), c.expected) << c.name;
    }
}

// These addresses ignore session hosts and take host:port straight from the config's seed,
// backupSeed, password and game entries.
TEST(Endpoints, FixedHostsComeFromDeployment) {
    DeployConfig config;
    config.seed = {QStringLiteral("127.0.0.7"), 8000};
    config.backupSeed = {QStringLiteral("127.0.0.8"), 7000};
    config.password = {QStringLiteral("127.0.0.9"), 8000};
    config.game = {QStringLiteral("127.0.0.10"), 8001};
    EXPECT_EQ(domainCheckAddress(config),
              QStringLiteral("http://127.0.0.7:8000/api/pc/int/domaincheckvcnet2112.php"));
    EXPECT_EQ(bakNetCheckAddress(config),
              QStringLiteral("http://127.0.0.8:7000/api/pc/int/baknetcheckvcnet2112.php"));
    EXPECT_EQ(
        myPassSaveAddress(config),
        QStringLiteral("http://127.0.0.9:8000/api/pc/sysadmin/useradmin/mypass_savevc2180.php"));
    EXPECT_EQ(gameListAddress(config),
              QStringLiteral("http://127.0.0.10:8001/sysadmin/gameapi/gamelistvc2180.php"));
    EXPECT_EQ(seedHostValue(config), QStringLiteral("127.0.0.7:8000"));
}

// An empty list gives an empty string, not "?". lineListQuery joins its values with "&&", "/"
// becomes %2F, and non-ASCII text is encoded as its UTF-8 bytes (here E4 B8 AD). "+" and "%" are
// encoded, while -._~ stay as they are.
TEST(Endpoints, QueryValuesArePercentEncoded) {
    EXPECT_EQ(buildQuery({}), QString());
    EXPECT_EQ(buildQuery({{"a", "1"}, {"b", "2"}}), QStringLiteral("?a=1&b=2"));
    EXPECT_EQ(netCheckQuery(QStringLiteral("User01"), QStringLiteral("a1b2c")),
              QStringLiteral("?UserID=User01&checkcode=a1b2c"));
    EXPECT_EQ(lineListQuery(QStringLiteral("0a1b2c3d"), QStringLiteral("bob"),
                            QStringLiteral("10.0.0.0/8")),
              QStringLiteral("?viewstr=0a1b2c3d&&viewuser=bob&&localiprange=10.0.0.0%2F8"));
    EXPECT_EQ(gamePageQuery(QStringLiteral("中"), QString()),
              QStringLiteral("?userid=%E4%B8%AD&checkcode="));
    EXPECT_EQ(percentEncode(QStringLiteral("AZaz09-._~+%")), QStringLiteral("AZaz09-._~%2B%25"));
}

TEST(Session, AddressUsesCurrentHosts) {
    Tmysession session;
    // setValue names the field to write with a pointer to member.
    session.setValue(&SessionFields::sys2domainname, QStringLiteral("127.0.0.3:8000"));
    EXPECT_EQ(session.address(kLineList) + lineListQuery("v", "u", "r"),
              QStringLiteral(
                  "http://127.0.0.3:8000/api/pc/int/linelistvcnet2112.php?viewstr=v&&viewuser=u"
                  "&&localiprange=r"));
    // update applies the lambda to the fields in one step, so both sys host fields and the area
    // index change together.
    session.update([](SessionFields& f) {
        f.sysdomainname = f.sysdomainname2 = QStringLiteral("127.0.0.4:8000");
        f.gfareaindex = 3;
    });
    EXPECT_EQ(session.hosts().sysdomainname, QStringLiteral("127.0.0.4:8000"));
    EXPECT_EQ(session.value(&SessionFields::gfareaindex), 3);
}

// A worker reads host values while the UI thread replaces them; run under the
// sanitizers this shows a torn read.
TEST(Session, HostValuesAreReadWhole) {
    // The two values differ in length and content, so any read that mixes them equals neither.
    Tmysession session;
    const QString a = QStringLiteral("first-host.example:8000");
    const QString b = QStringLiteral("127.0.0.200:7000");
    session.setValue(&SessionFields::sysdomainname, a);
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            session.setValue(&SessionFields::sysdomainname, (i % 2) ? a : b);
    });
    // Counts reads that matched neither whole value; any nonzero count means a reader saw a partly
    // written string.
    int bad = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString v = session.hosts().sysdomainname;
        if (v != a && v != b)
            ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
