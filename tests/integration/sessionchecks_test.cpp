/*
 * Integration tests drive the assembled client's session checks against the emulator on a
 * connected tunnel: the status report and date check are fired by ticking their timers directly,
 * and the tests also cover the per-connection address display, the account re-check run when some
 * account pages close, and the account page addresses. Each test sets alice's scenario replies
 * with answer, or puts HTTP faults on a path and role. It then reads the requests the emulator
 * recorded and the view, session and app state. Threaded checks are waited out before any
 * assertion. The ExpiryReminder test calls the reminder parser alone, without the fixture.
 */
#include "client/account/accountpages.h"
#include "client/common/text.h"
#include "client/tunnel/sessionchecks.h"
#include "emulator/codes.h"
#include "tests/integration/tunnel_fixture.h"
#include "tests/support/servicepaths.h"

#include <QJsonObject>

namespace {

using vc::AccountPage;
using vc::SessionFields;
using vctest::kDatePath;
using vctest::kIpShowPath;
using vctest::kStatusPath;
using vctest::kUserBackPath;

// Tests look for this entry in the status history to tell a disconnecting close from one that
// leaves no tunnel to tear down.
const QString kDisconnecting = QStringLiteral("disconnecting....");
// The only box expected when the status report answers with the over-limit token.
const QString kOverLimitEn =
    QStringLiteral("Your account has been beyond the online computer connection number, please "
                   "check the previous connection is disconnected");

// The session checks of the assembled client against the emulator, on a
// connected tunnel of the test catalogue.
class SessionChecksTest : public vctest::TunnelWorld {
protected:
    vc::SessionChecks& checks() { return client->checks(); }

    // Only the status is set and the other Fault fields keep their defaults, so the request gets a
    // quick error answer instead of a hang or a drip.
    static vcemu::Fault httpError(int status) {
        vcemu::Fault f;
        f.status = status;
        return f;
    }

    // One tick of a timer, through whatever the assembly connected to it.
    static void tick(QTimer& timer) {
        // Emitting timeout from this thread runs the directly connected slots before tick returns,
        // so a test never waits out the timer's interval.
        ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection));
    }

    // The whole sessionChecks object is replaced, so each call drops the replies set by earlier
    // calls; answerDate, for example, also removes any statusreport reply.
    void answer(const QJsonObject& sessionChecks) {
        ASSERT_TRUE(emu.editScenario([&](vcemu::Scenario& s) {
            s.account(QStringLiteral("alice"))->sessionChecks = sessionChecks;
        }));
    }
    void answerDate(const QString& reply) { answer({{QStringLiteral("datecheck"), reply}}); }

    QList<vcemu::RecordedRequest> sent(const QString& path) const { return emu.requests(path); }

    // Waits for the re-check thread and the window work it hands over.
    void settleRecheck() {
        // First wait until the thread has stopped, then join it, then deliver the window work it
        // queued; without processEvents the view fields would still be unchanged when the test
        // asserts.
        ASSERT_TRUE(vctest::waitFor([this] { return !checks().backcheckthread().running(); }));
        checks().backcheckthread().wait();
        QCoreApplication::processEvents();
    }
};

// One status tick after the connect must send exactly one report, to the sys role, with the eight
// fields in this order and values taken from the session, the monitor and the fake clock.
TEST_F(SessionChecksTest, StatusReportSendsTheEightFieldsInOrderToTheSysHost) {
    connectUp(QStringLiteral("sepA"));
    ASSERT_TRUE(timers.statuscheck.isActive());
    // 218000 ms is 218 s between status reports and 900000 ms is 15 minutes between date checks.
    EXPECT_EQ(timers.statuscheck.interval(), 218000);
    EXPECT_EQ(timers.datecheck.interval(), 900000);
    mysession.setValue(&SessionFields::userpeerip, QStringLiteral("198.51.100.9"));
    // Moving the fake clock 218 s makes onlinetime predictable: it must equal
    // connectstart.msecsTo(clock).
    clock = clock.addSecs(218);
    // Clears the requests made while connecting, so the single report below is the tick's own.
    emu.clearRequests();

    tick(timers.statuscheck);
    const auto reports = sent(kStatusPath);
    ASSERT_EQ(reports.size(), 1);
    const vcemu::RecordedRequest& r = reports[0];
    EXPECT_EQ(r.role, QStringLiteral("sys"));
    EXPECT_EQ(r.fieldNames(), QStringLiteral("serverip userpeerip clientip uniqueid username "
                                             "xmitdata recvdata onlinetime")
                                  .split(QLatin1Char(' ')));
    EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join(QLatin1Char(';')).toStdString();
    // The entry is gone once the tunnel is up: the dial's address stays.
    EXPECT_EQ(r.field(QStringLiteral("serverip")), QStringLiteral("127.0.6.2"));
    EXPECT_EQ(r.field(QStringLiteral("userpeerip")), QStringLiteral("198.51.100.9"));
    EXPECT_EQ(r.field(QStringLiteral("clientip")), tunnel.monitor().clientAddress());
    EXPECT_FALSE(r.field(QStringLiteral("clientip")).isEmpty());
    EXPECT_EQ(r.field(QStringLiteral("uniqueid")), tunnel.session().uniqueid);
    EXPECT_EQ(r.field(QStringLiteral("username")), QStringLiteral("alice"));
    EXPECT_EQ(r.field(QStringLiteral("onlinetime")),
              QString::number(tunnel.session().connectstart.msecsTo(clock)));
    bool number = false;
    // xmitdata depends on the tunnel's traffic, so only its form is checked: it must parse as an
    // unsigned number.
    r.field(QStringLiteral("xmitdata")).toULongLong(&number);
    EXPECT_TRUE(number);
}

TEST_F(SessionChecksTest, OnlyTheOverLimitTokenEndsTheSession) {
    connectUp(QStringLiteral("sepA"));
    // An empty reply, another word, the token upper-cased and the token with a trailing space are
    // all near misses; none may end the session, so the token must match exactly.
    for (const QString& reply : {QString(), QStringLiteral("ok"), config.overLimitToken.toUpper(),
                                 config.overLimitToken + QLatin1Char(' ')}) {
        answer({{QStringLiteral("statusreport"), reply}});
        tick(timers.statuscheck);
        EXPECT_TRUE(app.vpnconnected) << reply.toStdString();
    }
    // Silence and a transport failure keep it too.
    emu.setFault(kStatusPath, httpError(500));
    tick(timers.statuscheck);
    EXPECT_TRUE(app.vpnconnected);
    emu.clearFaults();

    // Only the exact token disconnects: the status passes through disconnecting to Disconnected,
    // one English box appears, and both periodic timers stop.
    answer({{QStringLiteral("statusreport"), config.overLimitToken}});
    tick(timers.statuscheck);
    EXPECT_FALSE(app.vpnconnected);
    EXPECT_TRUE(view.statusHistory.contains(kDisconnecting));
    EXPECT_EQ(view.status, QStringLiteral("Disconnected"));
    EXPECT_EQ(view.boxes, QStringList{kOverLimitEn});
    EXPECT_FALSE(timers.statuscheck.isActive());
    EXPECT_FALSE(timers.datecheck.isActive());
}

// The own-account dial must start neither timer; the separate-account connect that follows shows
// the timers do start for a normal account.
TEST_F(SessionChecksTest, OwnAccountTunnelSendsNeitherReportNorDateCheck) {
    connectUp(QStringLiteral("own"));
    EXPECT_TRUE(tunnel.session().ownaccountdial);
    EXPECT_FALSE(timers.statuscheck.isActive());
    EXPECT_FALSE(timers.datecheck.isActive());
    tunnel.disconnector().btn_disconnClick();

    connectUp(QStringLiteral("sepA"));
    EXPECT_TRUE(timers.statuscheck.isActive());
    EXPECT_TRUE(timers.datecheck.isActive());
}

TEST_F(SessionChecksTest, DateCheckWordsAreComparedExactly) {
    const struct {
        const char* reply;
        const char* message; // nullptr: the session goes on
    } cases[] = {
        {"expire", "This account has expired, please recharge in time to use"},
        {"useup", "This account free test time has run out, please register normal account"},
        {"error", "This account  exist error, please contact customer service"},
        {"Expire", nullptr},
        {"expire ", nullptr},
        {"", nullptr},
        {"expired", nullptr},
    };
    // Each case connects again. A session that survives is disconnected by hand so that the next
    // case starts clean. Expected texts are compared character for character, including the double
    // space in the error message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        connectUp(QStringLiteral("sepA"));
        view.boxes.clear();
        answerDate(QString::fromUtf8(c.reply));
        tick(timers.datecheck);
        EXPECT_EQ(app.vpnconnected.load(), c.message == nullptr);
        EXPECT_EQ(view.boxes,
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        if (c.message) {
            EXPECT_EQ(view.status, QStringLiteral("Disconnected"));
        } else {
            tunnel.disconnector().btn_disconnClick();
        }
    }
}

// On the first tick the sys host answers 503, so the same request goes once to sysfallback. That
// host's authority then replaces sysdomainname, and its "remaind day:1" reply counts one reminder.
TEST_F(SessionChecksTest, DateCheckFallsBackOnceAndTheFallbackBecomesTheHost) {
    connectUp(QStringLiteral("sepA"));
    const QString fallback = emu.authority(QStringLiteral("sysfallback"));
    emu.setFault(kDatePath, httpError(503), QStringLiteral("sys"));
    answerDate(QStringLiteral("remaind day:1"));
    // Lists the roles of the recorded date-check requests in order, and checks that each one
    // carried only UserID and Upassword.
    const auto roles = [this] {
        QStringList out;
        for (const auto& r : sent(kDatePath)) {
            out << r.role;
            EXPECT_EQ(r.fieldNames(),
                      (QStringList{QStringLiteral("UserID"), QStringLiteral("Upassword")}));
        }
        return out;
    };
    emu.clearRequests();
    tick(timers.datecheck);
    EXPECT_EQ(roles(), (QStringList{QStringLiteral("sys"), QStringLiteral("sysfallback")}));
    EXPECT_EQ(mysession.value(&SessionFields::sysdomainname), fallback);
    EXPECT_EQ(checks().reminderCount(), 1);

    // From now on the fallback is the host; both failing ends the tick quietly.
    emu.setFault(kDatePath, httpError(503));
    emu.clearRequests();
    tick(timers.datecheck);
    EXPECT_EQ(roles(), (QStringList{QStringLiteral("sysfallback"), QStringLiteral("sysfallback")}));
    EXPECT_TRUE(app.vpnconnected);
    EXPECT_EQ(checks().reminderCount(), 1);

    emu.clearFaults();
    // With the faults cleared, "expire" arrives from the fallback host on the first request and
    // ends the session.
    answerDate(QStringLiteral("expire"));
    emu.clearRequests();
    tick(timers.datecheck);
    EXPECT_EQ(roles(), QStringList{QStringLiteral("sysfallback")});
    EXPECT_FALSE(app.vpnconnected);
}

// With langindex 1 and 3 days left, three ticks show the reminder only twice. Reconnecting resets
// the count to 0, so the next tick shows it again.
TEST_F(SessionChecksTest, ReminderShowsTwicePerConnectionAndAgainAfterAReconnect) {
    app.langindex = 1;
    answerDate(QStringLiteral("剩余天数:3"));
    connectUp(QStringLiteral("sepA"));
    view.balloons.clear();
    for (int n = 0; n < 3; ++n)
        tick(timers.datecheck);
    const QString shown = QStringLiteral("过期提醒|您的帐户剩余天数为3天，请及时充值");
    EXPECT_EQ(view.balloons, (QStringList{shown, shown}));
    EXPECT_EQ(checks().reminderCount(), 2);
    EXPECT_TRUE(app.vpnconnected);

    tunnel.disconnector().btn_disconnClick();
    connectUp(QStringLiteral("sepA"));
    EXPECT_EQ(checks().reminderCount(), 0);
    view.balloons.clear();
    tick(timers.datecheck);
    EXPECT_EQ(view.balloons, QStringList{shown});
}

// A table of expected reminders. For langindex 1, the Chinese label followed by 0 or 3 gives a
// reminder, even with text before the label; 4, a non-number, a decimal or a missing value give
// none. For langindex 2, the English label matches without regard to case, and the text is always
// written lower-case. Each language ignores the other's label.
TEST(ExpiryReminder, LabelAndCountRules) {
    const struct {
        int lang;
        const char* reply;
        const char* text; // nullptr: no reminder
    } cases[] = {
        {1, "剩余天数:3", "您的帐户剩余天数为3天，请及时充值"},
        {1, "您的剩余天数:0", "您的帐户剩余天数为0天，请及时充值"},
        {1, "剩余天数:4", nullptr},
        {1, "剩余天数:x", nullptr},
        {1, "剩余天数:2.5", nullptr},
        {1, "剩余天数", nullptr},
        {1, "remaind day:2", nullptr},
        {2, "remaind day:2", "Your Account remaind day:2day,please top up in time"},
        {2, "Remaind Day:1", "Your Account remaind day:1day,please top up in time"},
        {2, "剩余天数:2", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto r = vc::expiryReminderFor(QString::fromUtf8(c.reply), c.lang);
        ASSERT_EQ(r.has_value(), c.text != nullptr);
        if (r) {
            EXPECT_EQ(r->text, QString::fromUtf8(c.text));
        }
    }
    // The Traditional interface looks for the converted label.
    const auto traditional =
        vc::expiryReminderFor(vc::toTraditional(QStringLiteral("剩余天数")) + ":2", 3);
    ASSERT_TRUE(traditional);
    EXPECT_EQ(traditional->text,
              vc::toTraditional(QStringLiteral("您的帐户剩余天数为2天，请及时充值")));
}

// Each connection sends exactly one ipshow request, to the ip role. An id of "1" or 1 replaces the
// remote address; an id of "0" or a reply cut off mid-JSON keeps the planted value; an empty reply
// leaves it empty.
TEST_F(SessionChecksTest, AddressDisplayRunsOncePerConnectionAndKeepsWhatABadReplyCannotSay) {
    mysession.setValue(&SessionFields::ipqueryonoff, QStringLiteral("2"));
    const struct {
        QJsonValue reply;
        const char* before;
        const char* after;
    } cases[] = {
        {QJsonObject{{"id", "1"}, {"ipremote", "203.0.113.50"}}, "", "203.0.113.50"},
        {QJsonObject{{"id", 1}, {"ipremote", "203.0.113.51"}}, "", "203.0.113.51"},
        {QJsonObject{{"id", "0"}, {"ipremote", "203.0.113.52"}}, "kept", "kept"},
        {QStringLiteral("{\"id\":\"1\",\"ipremote\":"), "kept", "kept"},
        {QString(), "old", ""},
    };
    for (const auto& c : cases) {
        answer({{QStringLiteral("ipshow"), c.reply}});
        emu.clearRequests();
        select(QStringLiteral("sepA"));
        tunnel.connect().btn_connClick();
        ASSERT_TRUE(dialSettled());
        // The connect clears the remote address; the test plants one to keep.
        mysession.setValue(&SessionFields::ipremote, QString::fromUtf8(c.before));
        // The monitor's status handler runs directly here, and the address thread is joined so
        // that ipremote is final when it is read.
        tunnel.monitor().dialupstatusTimer();
        ASSERT_TRUE(vctest::waitFor([&] { return !checks().ipshowthread().running(); }));
        checks().ipshowthread().wait();
        EXPECT_EQ(mysession.value(&SessionFields::ipremote), QString::fromUtf8(c.after));
        const auto shows = sent(kIpShowPath);
        ASSERT_EQ(shows.size(), 1);
        EXPECT_EQ(shows[0].role, QStringLiteral("ip"));
        EXPECT_EQ(shows[0].fieldNames(),
                  QStringLiteral("UserID checkcode appname appversion").split(QLatin1Char(' ')));
        EXPECT_EQ(shows[0].field(QStringLiteral("appname")), QStringLiteral("vcwin"));
        EXPECT_EQ(shows[0].field(QStringLiteral("appversion")), config.version);
        EXPECT_FALSE(shows[0].refused);
        tunnel.disconnector().btn_disconnClick();
    }
}

// Only Recharge, UserInfo and RealName closings send one userback re-check, to sys, with UserID,
// Upassword and checkcode; the other three pages send none.
TEST_F(SessionChecksTest, OnlyRechargeUserInfoAndRealNameClosingsRecheck) {
    const struct {
        AccountPage page;
        int rechecks;
    } cases[] = {
        {AccountPage::Recharge, 1}, {AccountPage::UserInfo, 1}, {AccountPage::RechargeLog, 0},
        {AccountPage::RealName, 1}, {AccountPage::Service, 0},  {AccountPage::Privacy, 0},
    };
    for (const auto& c : cases) {
        emu.clearRequests();
        client->accountPages().FormClose(c.page);
        settleRecheck();
        const auto sentChecks = sent(kUserBackPath);
        // The page's form name labels the failure, so a wrong count shows which page it came from.
        ASSERT_EQ(sentChecks.size(), c.rechecks) << vc::accountPageInfo(c.page).form;
        if (c.rechecks) {
            EXPECT_EQ(sentChecks[0].role, QStringLiteral("sys"));
            EXPECT_EQ(sentChecks[0].fieldNames(),
                      QStringLiteral("UserID Upassword checkcode").split(QLatin1Char(' ')));
            EXPECT_FALSE(sentChecks[0].refused);
        }
    }
}

// An accepted reply with id "1" puts remainstr on the time label and stores realnamevalue "1",
// while realNameVerified stays false. A reply without delrequestvalue leaves that session field
// empty and the window open.
TEST_F(SessionChecksTest, RecheckRefreshesTheAccountDisplay) {
    answer({{QStringLiteral("userback"), QJsonObject{{"id", "1"},
                                                     {"expire", "0"},
                                                     {"useup", "0"},
                                                     {"realnamevalue", "1"},
                                                     {"remainstr", "剩余时长：2天"},
                                                     {"statusvalue", "1"}}}});
    client->accountPages().FormClose(AccountPage::Recharge);
    settleRecheck();
    EXPECT_EQ(view.usertimelabel, QStringLiteral("剩余时长：2天"));
    EXPECT_EQ(view.realNameVerified, false);
    EXPECT_EQ(mysession.value(&SessionFields::realnamevalue), QStringLiteral("1"));
    EXPECT_EQ(mysession.value(&SessionFields::delrequestvalue), QString());
    EXPECT_EQ(view.closed, 0);

    // A reply that does not parse, or says no, changes nothing on the window.
    for (const QJsonValue& bad : {QJsonValue(QStringLiteral("{\"id\":\"1\",\"remainstr\":")),
                                  QJsonValue(QJsonObject{{"id", "0"},
                                                         {"expire", "0"},
                                                         {"useup", "0"},
                                                         {"realnamevalue", "2"},
                                                         {"remainstr", "x"},
                                                         {"delrequestvalue", "2"}}),
                                  QJsonValue(QString())}) {
        view.usertimelabel = QStringLiteral("<untouched>");
        answer({{QStringLiteral("userback"), bad}});
        client->accountPages().FormClose(AccountPage::UserInfo);
        settleRecheck();
        EXPECT_EQ(view.usertimelabel, QStringLiteral("<untouched>"));
        EXPECT_EQ(view.closed, 0);
    }
}

// delrequestvalue "2" closes the client each time. With no tunnel there is no disconnecting
// status; with one up, it disconnects first and leaves no connection behind.
TEST_F(SessionChecksTest, DeleteRequestClosesTheClientDisconnectingOnlyWhenConnected) {
    answer({{QStringLiteral("userback"), QJsonObject{{"id", "1"},
                                                     {"expire", "0"},
                                                     {"useup", "0"},
                                                     {"realnamevalue", "2"},
                                                     {"remainstr", "0"},
                                                     {"statusvalue", "1"},
                                                     {"delrequestvalue", "2"}}}});
    client->accountPages().FormClose(AccountPage::RealName);
    settleRecheck();
    EXPECT_EQ(view.closed, 1);
    EXPECT_FALSE(view.statusHistory.contains(kDisconnecting));

    connectUp(QStringLiteral("sepA"));
    client->accountPages().FormClose(AccountPage::RealName);
    settleRecheck();
    EXPECT_EQ(view.closed, 2);
    EXPECT_TRUE(view.statusHistory.contains(kDisconnecting));
    EXPECT_FALSE(app.vpnconnected);
    EXPECT_TRUE(ras.connections().empty());
}

TEST_F(SessionChecksTest, RecheckDuringADialChangesOnlySessionValues) {
    answer({{QStringLiteral("userback"), QJsonObject{{"id", "1"},
                                                     {"expire", "0"},
                                                     {"useup", "0"},
                                                     {"realnamevalue", "2"},
                                                     {"remainstr", "9"},
                                                     {"statusvalue", "1"},
                                                     {"delrequestvalue", "2"}}}});
    // Slowing each dial step to 200 ms keeps the dial running while the re-check finishes. Session
    // values change, but the label and the window stay as they were, even with a delete request in
    // the reply.
    machine->setDialStepMs(200);
    select(QStringLiteral("sepA"));
    tunnel.connect().btn_connClick();
    ASSERT_TRUE(timers.dialupcheck.isActive());
    client->accountPages().FormClose(AccountPage::Recharge);
    settleRecheck();
    EXPECT_EQ(mysession.value(&SessionFields::remainstr), QStringLiteral("9"));
    EXPECT_EQ(view.usertimelabel, QStringLiteral("<untouched>"));
    EXPECT_EQ(view.closed, 0);
    EXPECT_FALSE(view.statusHistory.contains(kDisconnecting));
}

// The login name "a&b c" goes into the address exactly as typed, not percent-encoded, and secstr
// is the session's checkcode.
TEST_F(SessionChecksTest, PageAddressesCarryTheAccountQueryUnescaped) {
    mysession.update([](SessionFields& f) {
        f.loginuser = QStringLiteral("a&b c");
        f.webdomainname.clear();
    });
    vc::AccountPages& pages = client->accountPages();
    const QString wap = emu.authority(QStringLiteral("wap"));
    const QString code = mysession.value(&SessionFields::checkcode);
    EXPECT_EQ(pages.FormShow(AccountPage::Recharge),
              QStringLiteral("http://%1/api/pc/vcnetpc/reckon_wap_appvcnet.php?UserName=a&b "
                             "c&secstr=%2")
                  .arg(wap, code));
    EXPECT_TRUE(pages.FormShow(AccountPage::RealName)
                    .startsWith(QStringLiteral("http://%1/api/pc/vcnetpc/realname_wap").arg(wap)));

    // No web host yet: the seed host stands in, for the rest of the run.
    const QString seed = config.seed.authority();
    // With webdomainname empty, the seed host is used and written back into the session, so later
    // pages keep using it.
    EXPECT_EQ(pages.FormShow(AccountPage::Privacy),
              QStringLiteral("http://%1/api/pc/vcnetclient2112/privacy.htm").arg(seed));
    EXPECT_EQ(mysession.value(&SessionFields::webdomainname), seed);
    mysession.setValue(&SessionFields::webdomainname, QStringLiteral("web.example:81"));
    EXPECT_EQ(pages.FormShow(AccountPage::Service),
              QStringLiteral("http://web.example:81/api/pc/vcnetclient2112/service.htm"));

    // Without a wap host the address has no host, and the window loads nothing.
    mysession.setValue(&SessionFields::wapdomainname, QString());
    EXPECT_TRUE(pages.FormShow(AccountPage::UserInfo).startsWith(QStringLiteral("http:///api/")));
}

} // namespace
