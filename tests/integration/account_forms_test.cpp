/*
 * Drives the registration and password-change forms of a full ClientAssembly against an emulator
 * started from the demo scenario. A fake view logs each warning, focus change, submit toggle and
 * close as a string. Each test submits through sButton1Click, waits until the form is no longer
 * busy, then compares the logged events, the requests the emulator recorded per path, and the
 * emulator's accounts. Scenario edits pin the service's reply so each message can be checked in
 * both languages. Further tests cover an empty system host, refused input, a time-out, a window
 * swapped mid-request and a refused connection.
 */
#include "client/account/accountforms.h"
#include "client/app/clientassembly.h"
#include "client/service/session.h"
#include "emulator/emulator.h"
#include "tests/support/emulatorstart.h"
#include "tests/support/simconfig.h"
#include "tests/support/waitfor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

namespace {

HostPort hostPort(const QString& authority) {
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    return {authority.left(colon), authority.mid(colon + 1).toInt()};
}

// A window as the submits see it; every call is written to `events`.
class FakeFormView : public AccountFormView {
public:
    // Events are kept in call order, and each submit helper clears the list before submitting.
    QStringList events;
    void warn(const QString& text) override { events << QStringLiteral("warn:") + text; }
    void focus(FormFocus field) override {
        // The field is logged as its integer value, so "focus:1" means whichever FormFocus
        // enumerator equals 1.
        events << QStringLiteral("focus:%1").arg(static_cast<int>(field));
    }
    void setSubmitEnabled(bool enabled) override {
        events << (enabled ? QStringLiteral("submit:on") : QStringLiteral("submit:off"));
    }
    void closeForm() override { events << QStringLiteral("close"); }
};

using vctest::waitFor;

class AccountFormsTest : public ::testing::Test {
protected:
    // The client is built only after the emulator runs, because the seed and password hosts are
    // read from the emulator's live authorities.
    void SetUp() override {
        ASSERT_TRUE(
            vctest::startScenarioFile(emu, QStringLiteral(VC_SOURCE_DIR "/emulator/demo.json")));
        ClientSetup setup;
        setup.config = vctest::simConfig(dir.path());
        setup.config.seed = hostPort(emu.authority(QStringLiteral("seed")));
        setup.config.password = hostPort(emu.authority(QStringLiteral("password")));
        client = std::make_unique<ClientAssembly>(std::move(setup));
        // Language 1 gives the Chinese messages the default expectations use; tests set 2 to get
        // the English ones.
        client->app().langindex = 1;
        // As after the seed domain check.
        client->mysession().setValue(&SessionFields::sysdomainname,
                                     emu.authority(QStringLiteral("sys")));
        // Both forms report to the same fake view. Events logged during setup are cleared, so each
        // test starts from an empty list.
        forms().registration.attach(&view);
        forms().passwordChange.attach(&view);
        view.events.clear();
    }
    // view is declared after client and so is destroyed before it. Detaching first keeps both
    // forms from holding a pointer to a destroyed view.
    void TearDown() override {
        forms().registration.attach(nullptr);
        forms().passwordChange.attach(nullptr);
    }
    AccountForms& forms() { return client->accountForms(); }

    // Submits and waits for the reply's message.
    QStringList registerAs(const RegistrationInput& in) {
        view.events.clear();
        // The typed code "k3Pq" differs in case from the input's yzmstr "K3pQ". Registration still
        // succeeds, so the check ignores case.
        forms().registration.sButton1Click(in, QStringLiteral("k3Pq"));
        // Returns only after busy() turns false, so the events include whatever the reply handler
        // logged.
        waitFor([this] { return !forms().registration.busy(); });
        return view.events;
    }
    QStringList changePassword(const PasswordInput& in) {
        view.events.clear();
        forms().passwordChange.sButton1Click(in);
        waitFor([this] { return !forms().passwordChange.busy(); });
        return view.events;
    }
    // Name, passwords and mobile carry surrounding spaces so the tests can see them trimmed before
    // sending; fields left unset are sent blank.
    static RegistrationInput newPlayer(const char* user = "player7") {
        RegistrationInput in;
        in.agreed = true;
        in.yzmstr = QStringLiteral("K3pQ");
        in.UserID = QStringLiteral(" %1 ").arg(QString::fromUtf8(user));
        in.Upassword = QStringLiteral(" secret99");
        in.Upassword2 = QStringLiteral(" secret99");
        in.User_Mobile = QStringLiteral(" 13800000000 ");
        in.Email_Address = QStringLiteral("p7@example.org");
        return in;
    }

    QTemporaryDir dir;
    vcemu::Emulator emu;
    std::unique_ptr<ClientAssembly> client;
    FakeFormView view;
};

// Paths under which the emulator records requests. Tests read emu.requests(path) to count and
// inspect submissions.
const QString kRegisterPath = QStringLiteral("/api/pc/int/user_self_new_savevcnet2112.php");
const QString kPasswordPath = QStringLiteral("/api/pc/sysadmin/useradmin/mypass_savevc2180.php");

TEST_F(AccountFormsTest, ARegistrationSendsTwelveTrimmedFieldsAndAddsTheAccount) {
    // The submit button goes off while the request is out and back on before the success warning
    // and the close.
    EXPECT_EQ(registerAs(newPlayer()),
              (QStringList{QStringLiteral("submit:off"), QStringLiteral("submit:on"),
                           QStringLiteral("warn:注册成功"), QStringLiteral("close")}));
    const auto sent = emu.requests(kRegisterPath);
    // Exactly one request, sent to the "sys" role, whose authority SetUp stored as sysdomainname.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].role, QStringLiteral("sys"));
    // Any notes the emulator attached to the request are printed if this check fails.
    EXPECT_TRUE(sent[0].notes.isEmpty()) << sent[0].notes.join(';').toStdString();
    // The ids are read from the same platform route and identity sources the client used, so the
    // last four fields can be compared exactly.
    const MachineIds ids = machineIdsOf(*client->platform().routes, *client->platform().identity);
    // Twelve fields in send order: trimmed values, both passwords recorded as "***", blanks for
    // inputs newPlayer leaves unset, then the four machine ids.
    const QStringList expected{QStringLiteral("UserID=player7"),
                               QStringLiteral("Upassword=***"),
                               QStringLiteral("Upassword2=***"),
                               QStringLiteral("User_True="),
                               QStringLiteral("User_Mobile=13800000000"),
                               QStringLiteral("Email_Address=p7@example.org"),
                               QStringLiteral("User_QQ="),
                               QStringLiteral("User_Address="),
                               QStringLiteral("usersid=") + ids.usersid,
                               QStringLiteral("usermac=") + ids.usermac,
                               QStringLiteral("userpcname=") + ids.userpcname,
                               QStringLiteral("userosname=") + ids.userosname};
    QStringList got;
    for (const vcemu::RecordedField& f : sent[0].fields)
        got << f.name + QLatin1Char('=') + f.value;
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(ids.usersid.isEmpty());
    EXPECT_FALSE(sent[0].body.contains("secret99"));

    // The new account is the emulator's now, with the trimmed password.
    const vcemu::Scenario now = emu.scenario();
    // The stored password has no leading space, so the password was trimmed before sending.
    const vcemu::Account* added = now.account(QStringLiteral("player7"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->password, QStringLiteral("secret99"));
    // A second registration of the name is the service's "2".
    EXPECT_EQ(registerAs(newPlayer()).last(),
              QStringLiteral("warn:用户名已经存在，请重新输入用户名"));
}

TEST_F(AccountFormsTest, RegistrationRepliesOfTheService) {
    // Each case pins the service's registration reply, picks a language, and gives the expected
    // warning and whether the form closes.
    const struct {
        QJsonValue reply; // fixed by the scenario; undefined for the service's own
        int lang;
        QString message;
        bool closes;
    } cases[] = {
        {QStringLiteral("1"), 1, QStringLiteral("已经停止注册功能，请联系客服"), false},
        {QStringLiteral("2"), 2,
         QStringLiteral("User name already exists, please re-enter a new name"), false},
        {QStringLiteral("OK"), 1, QStringLiteral("注册失败，请再试"), false},
        {QStringLiteral("<html>busy</html>"), 2,
         QStringLiteral("Registration failed, please try again"), false},
        {QJsonValue::Null, 1, QStringLiteral("注册失败，请再试"), false},
        {QStringLiteral("ok"), 2, QStringLiteral("Successfully registered"), true},
    };
    // Only the exact reply "ok" counts as success. "OK", an HTML page and a null reply all give
    // the generic failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Assigning accountForms replaces the whole object, so each case's reply overrides the
        // previous one.
        ASSERT_TRUE(emu.editScenario([&](vcemu::Scenario& s) {
            s.accountForms = QJsonObject{{QStringLiteral("registration"), c.reply}};
        }));
        client->app().langindex = c.lang;
        QStringList expected{QStringLiteral("submit:off"), QStringLiteral("submit:on"),
                             QStringLiteral("warn:") + c.message};
        if (c.closes)
            expected << QStringLiteral("close");
        EXPECT_EQ(registerAs(newPlayer("player8")), expected);
    }
    // A fixed reply adds nobody.
    EXPECT_FALSE(emu.scenario().account(QStringLiteral("player8")));
}

// With an empty system host, registration goes to the seed host. The seed authority is then stored
// as sysdomainname, so later requests go there too.
TEST_F(AccountFormsTest, WithoutASystemHostTheRegistrationGoesToTheSeedHostForGood) {
    client->mysession().setValue(&SessionFields::sysdomainname, QString());
    EXPECT_EQ(registerAs(newPlayer()).last(), QStringLiteral("close"));
    const auto sent = emu.requests(kRegisterPath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].role, QStringLiteral("seed"));
    EXPECT_EQ(client->mysession().value(&SessionFields::sysdomainname),
              emu.authority(QStringLiteral("seed")));
}

// Input checks run before any request. An underscore in the user name warns and focuses field 1,
// and an open tunnel blocks registration with a single warning.
TEST_F(AccountFormsTest, ARefusedCheckSendsNothing) {
    RegistrationInput in = newPlayer();
    in.UserID = QStringLiteral("new_player");
    view.events.clear();
    forms().registration.sButton1Click(in, QStringLiteral("k3pq"));
    EXPECT_EQ(view.events, (QStringList{QStringLiteral("warn:用户名只能为字母和数字或两者的组合"),
                                        QStringLiteral("focus:1")}));
    // With vpnconnected set, only the tunnel warning is logged, and the submit button is not
    // toggled.
    client->app().vpnconnected = true;
    view.events.clear();
    forms().registration.sButton1Click(newPlayer(), QStringLiteral("k3pq"));
    EXPECT_EQ(view.events, QStringList{QStringLiteral("warn:请您断开连接后进行操作")});
    // The password window does not look at the tunnel.
    EXPECT_EQ(changePassword({QStringLiteral("demo"), QStringLiteral("demo1234"),
                              QStringLiteral("fresh123"), QStringLiteral("fresh123")})
                  .last(),
              QStringLiteral("close"));
    // Neither refused submission reached the registration path.
    EXPECT_TRUE(emu.requests(kRegisterPath).isEmpty());
}

TEST_F(AccountFormsTest, PasswordChangeGoesToThePasswordHostAndLeavesTheSession) {
    // The session's login password is set here so the test can show that a successful change
    // leaves it untouched.
    client->mysession().setValue(&SessionFields::loginpass, QStringLiteral("demo1234"));
    EXPECT_EQ(changePassword({QStringLiteral("demo"), QStringLiteral("wrong99"),
                              QStringLiteral("fresh123"), QStringLiteral("fresh123")}),
              (QStringList{QStringLiteral("submit:off"), QStringLiteral("submit:on"),
                           QStringLiteral("warn:用户名或密码不对，请核对后再试")}));
    // mid(2) drops the submit:off and submit:on entries, leaving the success warning and the
    // close. The spaces around every field are trimmed before the check, so this try is accepted.
    EXPECT_EQ(changePassword({QStringLiteral(" demo"), QStringLiteral("demo1234 "),
                              QStringLiteral(" fresh123"), QStringLiteral(" fresh123")})
                  .mid(2),
              (QStringList{QStringLiteral("warn:修改成功"), QStringLiteral("close")}));
    const auto sent = emu.requests(kPasswordPath);
    // Two requests: the refused one and the accepted one. sent[1] is the accepted one.
    ASSERT_EQ(sent.size(), 2);
    QStringList got;
    for (const vcemu::RecordedField& f : sent[1].fields)
        got << f.name + QLatin1Char('=') + f.value;
    EXPECT_EQ(got,
              (QStringList{QStringLiteral("UserID=demo"), QStringLiteral("Upassword=***"),
                           QStringLiteral("Upassword1=***"), QStringLiteral("Upassword2=***")}));
    EXPECT_EQ(sent[1].role, QStringLiteral("password"));
    // The recorded body is form-encoded in the order UserID, Upassword, Upassword1, Upassword2,
    // with the passwords masked.
    EXPECT_EQ(sent[1].body, QByteArray("UserID=demo&Upassword=***&Upassword1=***&Upassword2=***"));
    EXPECT_EQ(emu.scenario().account(QStringLiteral("demo"))->password, QStringLiteral("fresh123"));
    // The emulator's account holds the new password, yet the session's loginpass keeps its old
    // value.
    EXPECT_EQ(client->mysession().value(&SessionFields::loginpass), QStringLiteral("demo1234"));

    // Other answers of the service, and none at all.
    for (const QString& reply : {QStringLiteral("2"), QStringLiteral("OK"), QString()}) {
        // Replies of "2", "OK" or an empty string all end in the same generic failure.
        ASSERT_TRUE(emu.editScenario([&](vcemu::Scenario& s) {
            s.accountForms = QJsonObject{{QStringLiteral("passwordchange"), reply}};
        }));
        EXPECT_EQ(changePassword({QStringLiteral("demo"), QStringLiteral("fresh123"),
                                  QStringLiteral("other123"), QStringLiteral("other123")})
                      .last(),
                  QStringLiteral("warn:修改失败，请稍后再试"));
    }
}

TEST_F(AccountFormsTest, AnUnansweredRequestEndsInTheFailureAndNeverReachesAnotherWindow) {
    // A null reply makes the emulator leave the request unanswered, so the client waits out its
    // read time-out.
    ASSERT_TRUE(emu.editScenario([](vcemu::Scenario& s) {
        s.accountForms = QJsonObject{{QStringLiteral("passwordchange"), QJsonValue::Null}};
    }));
    const PasswordInput in{QStringLiteral("demo"), QStringLiteral("demo1234"),
                           QStringLiteral("fresh123"), QStringLiteral("fresh123")};
    // After the read time-out, the failure message.
    EXPECT_EQ(changePassword(in).last(), QStringLiteral("warn:修改失败，请稍后再试"));

    // The window closes while its request is out; the next one opens meanwhile.
    view.events.clear();
    forms().passwordChange.sButton1Click(in);
    // The view is detached while the request is out; the reply arrives only after next is
    // attached.
    forms().passwordChange.attach(nullptr);
    FakeFormView next;
    forms().passwordChange.attach(&next);
    next.events.clear();
    forms().passwordChange.sButton1Click(in); // still out: nothing happens
    ASSERT_TRUE(waitFor([this] { return !forms().passwordChange.busy(); }));
    // The failure warning reaches neither window. view saw only the submit being disabled, and
    // next saw only its re-enabling.
    EXPECT_EQ(view.events, QStringList{QStringLiteral("submit:off")});
    EXPECT_EQ(next.events, QStringList{QStringLiteral("submit:on")});
    // next is destroyed at the end of the test, so the form is pointed back at the fixture's view
    // first.
    forms().passwordChange.attach(&view);

    // A host that refuses the connection answers at once with the same failure.
    ClientSetup setup;
    setup.config = vctest::simConfig(dir.path());
    // Port 1 on loopback refuses the connection, so the failure arrives at once instead of after a
    // time-out.
    setup.config.password = HostPort{QStringLiteral("127.0.0.1"), 1};
    ClientAssembly closed(std::move(setup));
    // Language 2 selects the English failure text checked below.
    closed.app().langindex = 2;
    FakeFormView own;
    closed.accountForms().passwordChange.attach(&own);
    closed.accountForms().passwordChange.sButton1Click(in);
    ASSERT_TRUE(waitFor([&] { return !closed.accountForms().passwordChange.busy(); }));
    EXPECT_EQ(own.events.last(), QStringLiteral("warn:update failed, please try again later"));
    // own is declared after closed and is destroyed first, so the form is detached from it before
    // either goes away.
    closed.accountForms().passwordChange.attach(nullptr);
}

} // namespace
