/*
 * Checks the client's version reminder and its post-login labels against a recording view.
 * ReminderTest wires a session, a QTimer and the reminder together. Each test sets the session's
 * announce fields, calls start() as a login would, and then drives vercheckTimer() by hand instead
 * of waiting for the timer. Other tests call the helpers updateAnnounced, versionPromptText and
 * postLoginDisplay directly with a SessionFields value and assert on what they return.
 */
#include "client/common/text.h"
#include "client/login/login.h"
#include "client/update/versioncheck.h"
#include "tests/support/messagerecorder.h"

#include <gtest/gtest.h>

namespace {

using vc::SessionFields;

using RecordingView = vctest::MessageRecorder<>;

class ReminderTest : public ::testing::Test {
protected:
    // Writes both fields the reminder reads. "2" turns reminders on, and the version string is
    // compared with the current "2.1.12" given to the reminder below.
    void announce(const char* remindonoff, const char* netversion) {
        session.setValue(&SessionFields::remindonoff, QString::fromLatin1(remindonoff));
        session.setValue(&SessionFields::netversion, QString::fromLatin1(netversion));
    }
    vc::Tmysession session;
    QTimer vercheck;
    RecordingView view;
    // Declared after session, vercheck and view, so those members are already constructed when the
    // reminder receives them.
    vc::VersionReminder reminder{session, QStringLiteral("2.1.12"), vercheck, view};
};

TEST_F(ReminderTest, TwoBalloonsThenTheThirdTickStops) {
    announce("2", "2.1.13");
    vercheck.setInterval(15000);
    reminder.start();
    EXPECT_TRUE(vercheck.isActive());
    // With reminders on and a newer version, the first two ticks each show a balloon and the third
    // stops the timer, so three calls give two balloons.
    reminder.vercheckTimer();
    reminder.vercheckTimer();
    EXPECT_TRUE(vercheck.isActive());
    reminder.vercheckTimer();
    EXPECT_FALSE(vercheck.isActive());
    ASSERT_EQ(view.shownBalloons.size(), 2u);
    for (const vctest::ShownBalloon& b : view.shownBalloons) {
        EXPECT_EQ(b.title, QStringLiteral("更新提示"));
        EXPECT_EQ(b.text, QStringLiteral("当前版本: 2.1.12  最新版本: 2.1.13"));
        EXPECT_EQ(b.seconds, 10);
    }
    // A new login starts the count again.
    reminder.start();
    EXPECT_EQ(reminder.remindcount(), 0);
    // After start() resets the count, one more tick shows a third balloon, so the earlier stop
    // came from the count alone.
    reminder.vercheckTimer();
    EXPECT_EQ(view.shownBalloons.size(), 3u);
}

TEST_F(ReminderTest, RemindersOffCountNothingAndSameVersionShowsNothing) {
    announce("1", "2.1.13");
    reminder.start();
    for (int i = 0; i < 4; ++i)
        reminder.vercheckTimer();
    EXPECT_TRUE(view.shownBalloons.empty());
    EXPECT_EQ(reminder.remindcount(), 0);

    // No new start() is called here, and reminders on with the same version as the current one
    // still shows nothing, with the timer left inactive.
    announce("2", "2.1.12");
    for (int i = 0; i < 3; ++i)
        reminder.vercheckTimer();
    EXPECT_TRUE(view.shownBalloons.empty());
    EXPECT_FALSE(vercheck.isActive());
}

TEST(UpdateDecision, AnnouncedOnlyWithRemindersOnAndAnotherVersion) {
    const struct {
        const char* remindonoff;
        const char* netversion;
        bool announced;
    } cases[] = {
        {"2", "2.1.13", true},  {"2", "2.1.11", true},  {"2", "2.1.12 ", true},
        {"2", "2.1.12", false}, {"1", "2.1.13", false}, {"", "2.1.13", false},
        {"2", "", true},
    };
    // These cases expect any netversion that differs from "2.1.12" as a string to count as
    // announced, even by a trailing space or by being empty. They expect anything but "2" in
    // remindonoff to suppress it.
    for (const auto& c : cases) {
        SessionFields f;
        f.remindonoff = QString::fromLatin1(c.remindonoff);
        f.netversion = QString::fromLatin1(c.netversion);
        EXPECT_EQ(vc::updateAnnounced(f, QStringLiteral("2.1.12")), c.announced)
            << c.remindonoff << " " << c.netversion;
    }
    EXPECT_EQ(vc::versionPromptText(QStringLiteral("2.1.12"), QStringLiteral("3.0")),
              QStringLiteral("当前版本: 2.1.12  最新版本: 3.0"));
}

TEST(PostLoginDisplay, LabelsFollowSessionAndLanguage) {
    SessionFields f;
    f.loginuser = QStringLiteral("demo");
    f.remainstr = QStringLiteral("剩余时长：30天");
    f.userpeerip = QStringLiteral("127.0.0.1");
    f.netversion = QStringLiteral("2.1.13");
    f.remindonoff = QStringLiteral("2");
    f.realnamevalue = QStringLiteral("2");
    f.advset = QStringLiteral("2");
    // The last argument picks the language: 1 gives the Chinese labels, 2 the English ones, and 3
    // the Chinese text passed through toTraditional.
    vc::PostLoginDisplay d = vc::postLoginDisplay(f, QStringLiteral("2.1.12"), 1);
    EXPECT_EQ(d.versioninfolabel, QStringLiteral("当前版本: 2.1.12\r\n最新版本: 2.1.13"));
    EXPECT_EQ(d.usernamelabel, QStringLiteral("demo"));
    EXPECT_EQ(d.usertimelabel, f.remainstr);
    EXPECT_TRUE(d.userrzVerified);
    EXPECT_EQ(d.userrzText, QStringLiteral("[已认证]"));
    EXPECT_EQ(d.userrzPointSize, 8);
    EXPECT_TRUE(d.showTraySettings);
    EXPECT_EQ(d.statuslabel, QStringLiteral("未连接"));
    EXPECT_EQ(d.localiplabel, QStringLiteral("本地IP为：127.0.0.1"));

    // Reminders off shrinks the version label to the bare current version, and clearing advset
    // hides the tray settings.
    f.remindonoff = QStringLiteral("1");
    f.realnamevalue = QStringLiteral("1");
    f.advset.clear();
    d = vc::postLoginDisplay(f, QStringLiteral("2.1.12"), 2);
    EXPECT_EQ(d.versioninfolabel, QStringLiteral("2.1.12"));
    EXPECT_FALSE(d.userrzVerified);
    EXPECT_EQ(d.userrzText, QStringLiteral("[未认证]"));
    EXPECT_EQ(d.userrzPointSize, 9);
    EXPECT_FALSE(d.showTraySettings);
    EXPECT_EQ(d.statuslabel, QStringLiteral("Disconnected"));
    EXPECT_EQ(d.localiplabel, QStringLiteral("Local IP：127.0.0.1"));

    d = vc::postLoginDisplay(f, QStringLiteral("2.1.12"), 3);
    EXPECT_EQ(d.statuslabel, vc::toTraditional(QStringLiteral("未连接")));
    EXPECT_EQ(d.localiplabel, vc::toTraditional(QStringLiteral("本地IP为：")) + f.userpeerip);
}

} // namespace
