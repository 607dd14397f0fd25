#include "client/service/http.h"
#include "emulator/emulator.h"
#include "emulator/encoders.h"
#include "tests/support/servicepaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using vcemu::Emulator;
using vcemu::Fault;
using vctest::kBackupCheck;
using vctest::kDomainCheck;
using vctest::kFlushLineList;
using vctest::kLineList;
using vctest::kMainCheck;
using vctest::kUserCheck;

QJsonObject parseObject(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// One request written by hand, for what a client library would normalise.
QByteArray rawExchange(const QString& authority, const QByteArray& request) {
    const QStringList hp = authority.split(QLatin1Char(':'));
    vcemu::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<quint16>(hp.value(1).toUInt()));
    ::inet_pton(AF_INET, hp.value(0).toLatin1().constData(), &sa.sin_addr);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return {};
    ::send(fd.get(), request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL);
    QByteArray reply;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd.get(), buf, sizeof buf, 0)) > 0)
        reply.append(buf, n);
    return reply;
}

// The demo scenario on free ports of the same addresses.
class DemoEmulator : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(
            emu.loadScenarioFile(QStringLiteral(VC_SOURCE_DIR "/emulator/demo.json"), &error))
            << qPrintable(error);
        emu.useEphemeralPorts();
        ASSERT_TRUE(emu.start(&error)) << qPrintable(error);
    }

    vc::HttpReply post(const QString& role, const QString& path, const QList<vc::FormField>& fields,
                       int readTimeoutMs = vc::kPostReadTimeoutMs) {
        return vc::httpPostForm(emu.url(role, path), fields, readTimeoutMs);
    }
    vc::HttpReply userCheck(const QString& role, const QString& user, const QString& password) {
        return post(role, kUserCheck,
                    {{QStringLiteral("UserID"), user},
                     {QStringLiteral("Upassword"), password},
                     {QStringLiteral("checkcode"), vcemu::expectedCheckCode(user)}});
    }
    QString configCheck(const QString& role, const QString& path, const QString& user,
                        const QString& code) {
        return vc::httpGetText(emu.url(role, path) +
                               QStringLiteral("?UserID=%1&checkcode=%2").arg(user, code));
    }
    QString lineList(const QString& path, const QString& viewstr, const QString& user) {
        return vc::httpGetText(
            emu.url(QStringLiteral("sys2"), path) +
            QStringLiteral("?viewstr=%1&&viewuser=%2&&localiprange=1").arg(viewstr, user));
    }
    vc::HttpReply domainCheck(int readTimeoutMs = vc::kPostReadTimeoutMs) {
        return post(QStringLiteral("seed"), kDomainCheck,
                    {{QStringLiteral("checkcode"), QStringLiteral("538164")}}, readTimeoutMs);
    }

    Emulator emu;
};

TEST(EmulatorCodes, MatchIndependentlyComputedValues) {
    // Values from a separate MD5 tool.
    EXPECT_EQ(vcemu::expectedCheckCode(QStringLiteral("demo")), QStringLiteral("862ea"));
    EXPECT_EQ(vcemu::expectedViewStr(QStringLiteral("demo"), QStringLiteral("demo1234")),
              QStringLiteral("f5791f0d"));
    EXPECT_EQ(vcemu::expectedCheckCode(QStringLiteral("张三")), QStringLiteral("9bf14"));
    EXPECT_EQ(vcemu::expectedViewStr(QStringLiteral("张三"), QStringLiteral("密码")),
              QStringLiteral("65caae2b"));
    const vcemu::Salts salts{QStringLiteral("qvxa"), QStringLiteral("mrlkp"),
                             QStringLiteral("tobnesw"), QStringLiteral("hyzcdui"),
                             QStringLiteral("482")};
    EXPECT_EQ(vcemu::expectedConnectCode(QStringLiteral("demo"), QStringLiteral("demo1234"), salts),
              QStringLiteral("e5cdc6f37c3fd16211db2fc97341a196"));
}

TEST_F(DemoEmulator, DomainAndConfigChecksNameTheBoundHosts) {
    const vc::HttpReply seed = domainCheck();
    ASSERT_FALSE(seed.failed);
    const QJsonObject d = parseObject(seed.text);
    EXPECT_EQ(d.value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    EXPECT_EQ(d.value(QStringLiteral("webdomainname")).toString(),
              emu.authority(QStringLiteral("web")));
    EXPECT_EQ(d.value(QStringLiteral("sysdomainname")).toString(),
              emu.authority(QStringLiteral("sys")));

    const QString code = vcemu::expectedCheckCode(QStringLiteral("demo"));
    for (const auto& [role, path] : {std::pair{QStringLiteral("sys"), kMainCheck},
                                     std::pair{QStringLiteral("backupseed"), kBackupCheck}}) {
        SCOPED_TRACE(role.toStdString());
        const QJsonObject c = parseObject(configCheck(role, path, QStringLiteral("demo"), code));
        EXPECT_EQ(c.value(QStringLiteral("sysdomainname2")).toString(),
                  emu.authority(QStringLiteral("sysfallback")));
        EXPECT_EQ(c.value(QStringLiteral("sys2domainname")).toString(),
                  emu.authority(QStringLiteral("sys2")));
        EXPECT_EQ(c.value(QStringLiteral("downwebsite")).toString(),
                  QStringLiteral("http://%1/api/pc/vcnetclient2112/download.htm")
                      .arg(emu.authority(QStringLiteral("web"))));
        // GBK on the wire, text again after the client's decoding.
        EXPECT_EQ(c.value(QStringLiteral("leftbtn1txt")).toString(), QStringLiteral("充值中心"));
        EXPECT_EQ(c.value(QStringLiteral("gfareaindex")).toInt(-1), 0);
    }
}

TEST_F(DemoEmulator, UserCheckAnswersOnSysAndFallbackOnly) {
    for (const QString& role : {QStringLiteral("sys"), QStringLiteral("sysfallback")}) {
        SCOPED_TRACE(role.toStdString());
        const vc::HttpReply r = userCheck(role, QStringLiteral("demo"), QStringLiteral("demo1234"));
        ASSERT_FALSE(r.failed);
        const QJsonObject o = parseObject(r.text);
        EXPECT_EQ(o.value(QStringLiteral("id")).toString(), QStringLiteral("1"));
        EXPECT_EQ(o.value(QStringLiteral("realnamevalue")).toString(), QStringLiteral("2"));
        EXPECT_EQ(o.value(QStringLiteral("remainstr")).toString(),
                  QStringLiteral("剩余时长：30天"));
    }
    const QJsonObject expired = parseObject(
        userCheck(QStringLiteral("sys"), QStringLiteral("expired"), QStringLiteral("demo1234"))
            .text);
    EXPECT_EQ(expired.value(QStringLiteral("expire")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(expired.contains(QStringLiteral("exceedsim")));

    // Another host does not have the endpoint, and unknown paths are 404.
    EXPECT_TRUE(
        userCheck(QStringLiteral("sys2"), QStringLiteral("demo"), QStringLiteral("demo1234"))
            .failed);
    EXPECT_TRUE(post(QStringLiteral("sys"), QStringLiteral("/nothing.php"), {}).failed);
    const auto records = emu.requests();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().status, 404);
    EXPECT_EQ(records.last().role, QStringLiteral("sys"));
}

TEST_F(DemoEmulator, LineListsSendTheCatalogueWithEncodedAddresses) {
    const QString viewstr =
        vcemu::expectedViewStr(QStringLiteral("demo"), QStringLiteral("demo1234"));
    for (const QString& path : {kLineList, kFlushLineList}) {
        SCOPED_TRACE(path.toStdString());
        const QStringList lines = lineList(path, viewstr, QStringLiteral("demo"))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("[华东电信]"));
        EXPECT_EQ(lines[1], QStringLiteral("上海电信01=%1,32%,0,2,华东电信,国服")
                                .arg(vcemu::encodeScrambledA(QStringLiteral("127.0.1.1"))));
        EXPECT_TRUE(lines.contains(QStringLiteral("[North America]")));
    }
    const vcemu::RecordedRequest rec = emu.requests(kFlushLineList).value(0);
    EXPECT_FALSE(rec.refused);
    EXPECT_TRUE(rec.notes.isEmpty()) << qPrintable(rec.notes.join(QLatin1Char('\n')));
    EXPECT_EQ(rec.queryItem(QStringLiteral("viewuser")), QStringLiteral("demo"));
}

TEST_F(DemoEmulator, WrongCodesAreRefusedAndFlagged) {
    const QString user = QStringLiteral("demo");
    const QString good = vcemu::expectedCheckCode(user);
    const QString goodView = vcemu::expectedViewStr(user, QStringLiteral("demo1234"));
    struct Case {
        const char* name;
        std::function<QString()> send;
        QString path;
        QString reply; // what the service answers a refused request
        bool refused;
    };
    const QString refusedJson = QStringLiteral("{\"id\":\"0\"}");
    const Case cases[] = {
        {"seed check code",
         [&] {
             return post(QStringLiteral("seed"), kDomainCheck,
                         {{QStringLiteral("checkcode"), QStringLiteral("538165")}})
                 .text;
         },
         kDomainCheck, refusedJson, true},
        {"config checkcode",
         [&] {
             return configCheck(QStringLiteral("sys"), kMainCheck, user, QStringLiteral("00000"));
         },
         kMainCheck, refusedJson, true},
        {"checkcode of another user",
         [&] {
             return configCheck(QStringLiteral("backupseed"), kBackupCheck, QStringLiteral("demo2"),
                                good);
         },
         kBackupCheck, refusedJson, true},
        {"user checkcode",
         [&] {
             return post(QStringLiteral("sys"), kUserCheck,
                         {{QStringLiteral("UserID"), user},
                          {QStringLiteral("Upassword"), QStringLiteral("demo1234")},
                          {QStringLiteral("checkcode"), good.toUpper()}})
                 .text;
         },
         kUserCheck, refusedJson, true},
        {"wrong password is an answer, not a refusal",
         [&] { return userCheck(QStringLiteral("sys"), user, QStringLiteral("demo12345")).text; },
         kUserCheck, refusedJson, false},
        {"viewstr", [&] { return lineList(kLineList, goodView.left(7) + QLatin1Char('0'), user); },
         kLineList, QString(), true},
        {"unknown line-list user",
         [&] { return lineList(kFlushLineList, goodView, QStringLiteral("nobody")); },
         kFlushLineList, QString(), true},
        {"GET to a POST endpoint",
         [&] { return vc::httpGetText(emu.url(QStringLiteral("seed"), kDomainCheck)); },
         kDomainCheck, refusedJson, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.clearRequests();
        EXPECT_EQ(c.send(), c.reply);
        const auto records = emu.requests(c.path);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0].refused, c.refused);
        EXPECT_EQ(records[0].status, 200);
        EXPECT_FALSE(records[0].notes.isEmpty());
    }
}

TEST_F(DemoEmulator, RecordsFieldsHeadersAndQueryInOrder) {
    ASSERT_FALSE(post(QStringLiteral("seed"), kDomainCheck,
                      {{QStringLiteral("zeta"), QStringLiteral("a b&c")},
                       {QStringLiteral("checkcode"), QStringLiteral("538164")},
                       {QStringLiteral("alpha"), QStringLiteral("中")}})
                     .failed);
    const vcemu::RecordedRequest rec = emu.requests().value(0);
    EXPECT_EQ(rec.method, QStringLiteral("POST"));
    EXPECT_EQ(rec.role, QStringLiteral("seed"));
    EXPECT_EQ(rec.fieldNames(), (QStringList{QStringLiteral("zeta"), QStringLiteral("checkcode"),
                                             QStringLiteral("alpha")}));
    EXPECT_EQ(rec.fields.value(0).raw, vc::percentEncode(QStringLiteral("a b&c")));
    EXPECT_EQ(rec.fields.value(0).value, QStringLiteral("a b&c"));
    EXPECT_EQ(rec.fields.value(2).value, QStringLiteral("中"));
    EXPECT_TRUE(rec.header(QStringLiteral("content-type"))
                    .startsWith(QStringLiteral("application/x-www-form-urlencoded")));
    EXPECT_FALSE(rec.refused);
    EXPECT_FALSE(rec.notes.isEmpty()); // unexpected fields are noted

    // Header order and a chunked body, as sent byte for byte.
    emu.clearRequests();
    const QByteArray reply =
        rawExchange(emu.authority(QStringLiteral("sys")),
                    "GET " + kMainCheck.toLatin1() + "?UserID=demo&&checkcode=" +
                        vcemu::expectedCheckCode(QStringLiteral("demo")).toLatin1() +
                        " HTTP/1.1\r\nX-Second: 2\r\nHost: h\r\nx-first: 1\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK\r\n")) << reply.constData();
    const vcemu::RecordedRequest raw = emu.requests().value(0);
    EXPECT_EQ(raw.headerNames(),
              (QStringList{QStringLiteral("X-Second"), QStringLiteral("Host"),
                           QStringLiteral("x-first"), QStringLiteral("Transfer-Encoding")}));
    EXPECT_EQ(raw.body, QByteArray("abcde"));
    EXPECT_EQ(raw.query, QStringLiteral("UserID=demo&&checkcode=") +
                             vcemu::expectedCheckCode(QStringLiteral("demo")));
    EXPECT_EQ(raw.queryItems.size(), 2);
    EXPECT_FALSE(raw.refused);
}

TEST_F(DemoEmulator, FaultsAsTheClientSeesThem) {
    struct Case {
        const char* name;
        Fault fault;
        int readTimeoutMs;
        bool failed;
        std::function<bool(const QString&)> textOk;
    };
    const auto isDomainReply = [](const QString& t) {
        return parseObject(t).value(QStringLiteral("id")).toString() == QLatin1String("1");
    };
    Fault delay, empty, status, malformed, drip, cut, hang, body;
    delay.delayMs = 300;
    empty.emptyBody = true;
    status.status = 503;
    malformed.malformed = true;
    drip.dripIntervalMs = 5;
    cut.closeAfterBytes = 10;
    hang.hang = true;
    body.body = QByteArray("not json");
    const Case cases[] = {
        {"delay", delay, 2000, false, isDomainReply},
        {"empty body", empty, 2000, false, [](const QString& t) { return t.isEmpty(); }},
        {"error status", status, 2000, true, [](const QString& t) { return t.isEmpty(); }},
        {"malformed body", malformed, 2000, false,
         [](const QString& t) {
             QJsonParseError e;
             QJsonDocument::fromJson(t.toUtf8(), &e);
             return !t.isEmpty() && e.error != QJsonParseError::NoError;
         }},
        {"replaced body", body, 2000, false,
         [](const QString& t) { return t == QLatin1String("not json"); }},
        {"drip", drip, 2000, false, isDomainReply},
        {"closed mid-body", cut, 2000, true, [](const QString& t) { return t.isEmpty(); }},
        {"hang", hang, 300, true, [](const QString& t) { return t.isEmpty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.setFault(kDomainCheck, c.fault);
        QElapsedTimer timer;
        timer.start();
        const vc::HttpReply r = domainCheck(c.readTimeoutMs);
        EXPECT_EQ(r.failed, c.failed);
        EXPECT_TRUE(c.textOk(r.text)) << qPrintable(r.text);
        if (c.fault.delayMs > 0) {
            EXPECT_GE(timer.elapsed(), c.fault.delayMs - 20);
        }
        EXPECT_FALSE(emu.requests(kDomainCheck).last().fault.isEmpty());
    }
    emu.clearFaults();
    EXPECT_FALSE(domainCheck().failed);
}

TEST_F(DemoEmulator, FaultsCanBeCountedAndLimitedToOneRole) {
    Fault once;
    once.status = 500;
    once.times = 1;
    emu.setFault(kDomainCheck, once);
    EXPECT_TRUE(domainCheck().failed);
    EXPECT_FALSE(domainCheck().failed);

    // The user check fails on sys and still answers on the fallback host.
    Fault cut;
    cut.closeAfterBytes = 0;
    emu.setFault(kUserCheck, cut, QStringLiteral("sys"));
    EXPECT_TRUE(userCheck(QStringLiteral("sys"), QStringLiteral("demo"), QStringLiteral("demo1234"))
                    .failed);
    EXPECT_FALSE(
        userCheck(QStringLiteral("sysfallback"), QStringLiteral("demo"), QStringLiteral("demo1234"))
            .failed);
}

TEST_F(DemoEmulator, StopReturnsWhileARequestHangs) {
    Fault hang;
    hang.hang = true;
    emu.setFault(kDomainCheck, hang);
    auto pending = std::async(std::launch::async, [this] { return domainCheck(60000); });
    while (emu.requests(kDomainCheck).isEmpty())
        QThread::msleep(5);
    QElapsedTimer timer;
    timer.start();
    emu.stop();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(pending.get().failed);
    EXPECT_FALSE(emu.isRunning());
}

TEST_F(DemoEmulator, ControlEndpointsSteerARunningEmulator) {
    const QString control = emu.url(QStringLiteral("web"), QStringLiteral("/__vcemu"));
    const auto command = [&](const QString& what, const QList<vc::FormField>& fields) {
        return parseObject(vc::httpPostForm(control + what, fields, 2000).text)
            .value(QStringLiteral("ok"))
            .toBool();
    };
    ASSERT_TRUE(
        command(QStringLiteral("/fault"), {{QStringLiteral("path"), kDomainCheck},
                                           {QStringLiteral("status"), QStringLiteral("502")}}));
    EXPECT_TRUE(domainCheck().failed);
    EXPECT_FALSE(
        command(QStringLiteral("/fault"), {{QStringLiteral("path"), kDomainCheck},
                                           {QStringLiteral("bogus"), QStringLiteral("1")}}));
    ASSERT_TRUE(command(QStringLiteral("/faults/clear"), {}));
    EXPECT_FALSE(domainCheck().failed);

    ASSERT_TRUE(command(QStringLiteral("/account"),
                        {{QStringLiteral("user"), QStringLiteral("demo")},
                         {QStringLiteral("useup"), QStringLiteral("1")},
                         {QStringLiteral("remove"), QStringLiteral("exceedsim")}}));
    const QJsonObject account = parseObject(
        userCheck(QStringLiteral("sys"), QStringLiteral("demo"), QStringLiteral("demo1234")).text);
    EXPECT_EQ(account.value(QStringLiteral("useup")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(account.contains(QStringLiteral("exceedsim")));

    ASSERT_TRUE(command(QStringLiteral("/config"),
                        {{QStringLiteral("netversion"), QStringLiteral("2.1.13")},
                         {QStringLiteral("remove"), QStringLiteral("leftbtn1txt")}}));
    const QJsonObject config =
        parseObject(configCheck(QStringLiteral("sys"), kMainCheck, QStringLiteral("demo"),
                                vcemu::expectedCheckCode(QStringLiteral("demo"))));
    EXPECT_EQ(config.value(QStringLiteral("netversion")).toString(), QStringLiteral("2.1.13"));
    EXPECT_FALSE(config.contains(QStringLiteral("leftbtn1txt")));

    // Control requests are not recorded; the service requests are.
    const QJsonArray records =
        QJsonDocument::fromJson(vc::httpGetText(control + QStringLiteral("/requests")).toUtf8())
            .array();
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("status")).toInt(), 502);
    ASSERT_TRUE(command(QStringLiteral("/requests/clear"), {}));
    EXPECT_TRUE(emu.requests().isEmpty());
}

TEST_F(DemoEmulator, RunTimeSwitchesFromCode) {
    ASSERT_TRUE(emu.setAccountField(QStringLiteral("demo"), QStringLiteral("id"), 1));
    emu.setConfigValue(QStringLiteral("userpeerip"), QJsonValue(QJsonValue::Undefined));
    emu.setConfigValue(QStringLiteral("localiprange"), QJsonValue());
    ASSERT_TRUE(emu.editScenario([](vcemu::Scenario& s) {
        s.catalogue.rawIni = QStringLiteral("[odd]\r\nnovalue\r\n");
        s.domainCheck.insert(QStringLiteral("extra"), QStringLiteral("${wap}"));
    }));
    QString error;
    EXPECT_FALSE(emu.editScenario(
        [](vcemu::Scenario& s) { s.config.insert(QStringLiteral("x"), QStringLiteral("${nope}")); },
        &error));
    EXPECT_FALSE(error.isEmpty());

    // The number 1 goes out as a number, as a service may send it.
    EXPECT_TRUE(userCheck(QStringLiteral("sys"), QStringLiteral("demo"), QStringLiteral("demo1234"))
                    .text.startsWith(QStringLiteral("{\"id\":1,")));
    const QJsonObject config =
        parseObject(configCheck(QStringLiteral("sys"), kMainCheck, QStringLiteral("demo"),
                                vcemu::expectedCheckCode(QStringLiteral("demo"))));
    EXPECT_FALSE(config.contains(QStringLiteral("userpeerip")));
    EXPECT_TRUE(config.value(QStringLiteral("localiprange")).isNull());
    EXPECT_EQ(lineList(kLineList,
                       vcemu::expectedViewStr(QStringLiteral("demo"), QStringLiteral("demo1234")),
                       QStringLiteral("demo")),
              QStringLiteral("[odd]\r\nnovalue\r\n"));
    EXPECT_EQ(parseObject(domainCheck().text).value(QStringLiteral("extra")).toString(),
              emu.authority(QStringLiteral("wap")));
}

TEST_F(DemoEmulator, SessionChecksAnswerPerAccountAndPagesShowTheirQuery) {
    const QString date = vctest::kDatePath;
    const auto dateCheck = [&](const char* password) {
        return post(QStringLiteral("sys"), date,
                    {{QStringLiteral("UserID"), QStringLiteral("demo")},
                     {QStringLiteral("Upassword"), QString::fromLatin1(password)}});
    };
    EXPECT_EQ(dateCheck("demo1234").text, QStringLiteral("剩余天数:3"));
    EXPECT_EQ(dateCheck("wrong").text, QString());
    EXPECT_TRUE(emu.requests(date).last().refused);

    // Silence: read and never answered, so the client's read time-out ends it.
    vcemu::Account demo = *emu.scenario().account(QStringLiteral("demo"));
    demo.sessionChecks.insert(QStringLiteral("datecheck"), QStringLiteral("expire"));
    demo.sessionChecks.insert(QStringLiteral("ipshow"), QJsonValue::Null);
    emu.setAccount(demo);
    EXPECT_EQ(dateCheck("demo1234").text, QStringLiteral("expire"));
    const vc::HttpReply silent =
        post(QStringLiteral("ip"), vctest::kIpShowPath,
             {{QStringLiteral("UserID"), QStringLiteral("demo")},
              {QStringLiteral("checkcode"), vcemu::expectedCheckCode(QStringLiteral("demo"))},
              {QStringLiteral("appname"), QStringLiteral("vcwin")},
              {QStringLiteral("appversion"), QStringLiteral("2.1.12")}},
             300);
    EXPECT_TRUE(silent.failed);

    const QString page = QStringLiteral("/api/pc/vcnetpc/userinfo_wap_appvcnet.php");
    const QString good = vc::httpGetText(emu.url(QStringLiteral("wap"), page) +
                                         QStringLiteral("?UserName=demo&secstr=") +
                                         vcemu::expectedCheckCode(QStringLiteral("demo")));
    EXPECT_TRUE(good.contains(QStringLiteral("UserName=demo&amp;secstr=")));
    EXPECT_TRUE(emu.requests(page).last().notes.isEmpty());
    vc::httpGetText(emu.url(QStringLiteral("wap"), page) +
                    QStringLiteral("?UserName=demo&secstr=0"));
    EXPECT_EQ(emu.requests(page).last().notes.size(), 1);
    // The legal pages also answer on the seed host, the client's stand-in for the web host.
    EXPECT_TRUE(vc::httpGetText(emu.url(QStringLiteral("seed"),
                                        QStringLiteral("/api/pc/vcnetclient2112/privacy.htm")))
                    .contains(QStringLiteral("隐私政策")));
}

TEST(EmulatorScenario, RejectsBadScenarios) {
    const struct {
        const char* json;
        const char* mentions;
    } cases[] = {
        {R"({"hosts":{"seed":"10.0.0.1:8000"}})", "loopback"},
        {R"({"hosts":{"seed":"localhost:8000"}})", "loopback"},
        {R"({"hosts":{"seed":"0.0.0.0:8000"}})", "loopback"},
        {R"({"hosts":{"seed":"127.0.0.256:8000"}})", "loopback"},
        {R"({"hosts":{"seed":"127.0.0.1:65536"}})", "port"},
        {R"({"hosts":{"seed":"127.0.0.1"}})", "address:port"},
        {R"({"hosts":{"moon":"127.0.0.1:0"}})", "moon"},
        {R"({"hosts":{"seed":"127.0.0.1:9","sys":"127.0.0.1:9"}})", "two roles"},
        {R"({"hosts":{"seed":"127.0.0.1:0"},"config":{"a":"${sys}"}})", "${sys}"},
        {R"({"hosts":{"seed":"127.0.0.1:0"},"config":{"a":"${nope}"}})", "nope"},
        {R"({"hostz":{}})", "hostz"},
        {R"({"accounts":[{"user":"a","colour":"red"}]})", "colour"},
        {R"({"accounts":[{"user":"a"},{"user":"a"}]})", "twice"},
        {R"({"accounts":[{"user":"a","sessionchecks":{"datecheck":1}}]})", "datecheck"},
        {R"({"accounts":[{"user":"a","sessionchecks":{"statusreprot":""}}]})", "statusreprot"},
        {R"({"accountforms":{"registration":1}})", "registration"},
        {R"({"accountforms":{"pasword":"ok"}})", "pasword"},
        {R"({"faults":[{"path":"/x","hang":"maybe"}]})", "hang"},
        {R"({"faults":[{"path":"x"}]})", "path"},
        {R"({"codepage":"NO-SUCH-PAGE"})", "code page"},
        {R"({"catalogue":{"areas":[{"name":"a","lines":[{"adress":"127.0.0.1"}]}]}})", "adress"},
        {R"([1,2])", "object"},
        {R"({"hosts":)", "JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        QString error;
        EXPECT_FALSE(vcemu::parseScenario(QByteArray(c.json), &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.mentions))) << qPrintable(error);
    }
    QString error;
    EXPECT_TRUE(vcemu::parseScenario(R"({"hosts":{"seed":"127.1.2.3:0"}})", &error))
        << qPrintable(error);
}

TEST(EmulatorStart, FailsWithAReasonWhenAPortIsTaken) {
    Emulator first;
    ASSERT_TRUE(first.loadScenario(R"({"hosts":{"seed":"127.0.0.1:0"}})"));
    ASSERT_TRUE(first.start());
    Emulator second;
    ASSERT_TRUE(second.loadScenario(QStringLiteral(R"({"hosts":{"sys":"127.0.0.3:0","seed":"%1"}})")
                                        .arg(first.authority(QStringLiteral("seed")))
                                        .toUtf8()));
    QString reason;
    EXPECT_FALSE(second.start(&reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("seed"))) << qPrintable(reason);
    EXPECT_TRUE(reason.contains(first.authority(QStringLiteral("seed")))) << qPrintable(reason);
    EXPECT_FALSE(second.isRunning());
    // Nothing of the failed start stays bound.
    EXPECT_TRUE(second.authority(QStringLiteral("sys")).endsWith(QStringLiteral(":0")));
}

TEST(EmulatorProgram, ServesUntilSigterm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("scenario.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"hosts":{"seed":"127.0.0.1:0","sys":"127.0.0.3:0"},
               "domaincheck":{"id":"1","webdomainname":"w","sysdomainname":"${sys}"}})");
    f.close();

    QProcess emu;
    emu.start(QStringLiteral(VCEMU_PATH), {QStringLiteral("--scenario"), path});
    ASSERT_TRUE(emu.waitForStarted());
    QMap<QString, QString> hosts;
    while (!hosts.contains(QStringLiteral("ready"))) {
        if (!emu.canReadLine()) {
            ASSERT_TRUE(emu.waitForReadyRead(10000)) << emu.readAllStandardError().constData();
        }
        while (emu.canReadLine()) {
            const QStringList parts =
                QString::fromUtf8(emu.readLine()).trimmed().split(QLatin1Char(' '));
            hosts[parts.value(0)] = parts.value(1);
        }
    }
    ASSERT_TRUE(hosts.value(QStringLiteral("seed")).startsWith(QStringLiteral("127.0.0.1:")));
    const vc::HttpReply r = vc::httpPostForm(
        QStringLiteral("http://%1%2").arg(hosts.value(QStringLiteral("seed")), kDomainCheck),
        {{QStringLiteral("checkcode"), QStringLiteral("538164")}}, 2000);
    EXPECT_EQ(parseObject(r.text).value(QStringLiteral("sysdomainname")).toString(),
              hosts.value(QStringLiteral("sys")));

    emu.terminate(); // SIGTERM
    ASSERT_TRUE(emu.waitForFinished(10000));
    EXPECT_EQ(emu.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(emu.exitCode(), 0);
}

TEST(EmulatorProgram, ExitsWithAMessageOnABadScenario) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"hosts":{"seed":"192.168.1.1:80"}})");
    f.close();
    QProcess emu;
    emu.start(QStringLiteral(VCEMU_PATH), {QStringLiteral("--scenario"), path});
    ASSERT_TRUE(emu.waitForFinished(10000));
    EXPECT_NE(emu.exitCode(), 0);
    EXPECT_TRUE(emu.readAllStandardError().contains("loopback"));
}

} // namespace
