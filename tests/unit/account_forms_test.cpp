/*
 * Tests the account forms' helpers: the picture code's character table, its random draw, matching
 * and layout, then the registration and password-change checks and the reading of the service's
 * replies. Each check function returns an optional refusal carrying a message and the field to
 * focus, so the tables here pin both the order of the checks and the wording in each language.
 * Language 1 gives the simplified Chinese text, 2 the English one, and 3 the simplified text
 * passed through toTraditional. Random draws go through a RandomInt callable, which lets one test
 * feed scripted positions instead of the system's generator.
 */
#include "client/account/passwordchange.h"
#include "client/account/picturecode.h"
#include "client/account/registration.h"
#include "client/common/text.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vc;

namespace {

TEST(PictureCode, TableHoldsNoLookAlikesAndNeverDrawsTheLastPosition) {
    const QList<QString>& table = pictureCodeTable();
    // With "A" at 11 and "a" at 37 in alphabet order, the five blank positions are where I
    // (11+8=19), O (11+14=25), i (37+8=45), l (37+11=48) and o (37+14=51) would sit, and position
    // 62 holds z.
    ASSERT_EQ(table.size(), 63);
    EXPECT_EQ(table[0], QStringLiteral("0"));
    EXPECT_EQ(table[1], QStringLiteral("0"));
    EXPECT_EQ(table[11], QStringLiteral("A"));
    EXPECT_EQ(table[62], QStringLiteral("z"));
    for (const int empty : {19, 25, 45, 48, 51})
        EXPECT_TRUE(table[empty].isEmpty()) << empty;

    // Many draws from the system's generator: the alphabet and the length hold.
    const RandomInt random = systemRandom();
    // None of these may ever appear: the five blanked look-alikes, and z, which holds the last
    // table position that a draw never reaches.
    const QString never = QStringLiteral("IOilo"
                                         "z");
    QSet<QChar> seen;
    QSet<int> lengths;
    // Twenty thousand draws make it near certain that every drawable character and at least one
    // shortened code show up.
    for (int i = 0; i < 20000; ++i) {
        const PictureCode code = drawPictureCode(random);
        ASSERT_LE(code.text.size(), 4);
        ASSERT_EQ(code.glyphs.size(), code.text.size());
        lengths.insert(int(code.text.size()));
        for (const PictureGlyph& g : code.glyphs) {
            ASSERT_FALSE(never.contains(g.character)) << code.text.toStdString();
            seen.insert(g.character);
            ASSERT_GE(g.pointSize, 9);
            ASSERT_LE(g.pointSize, 18);
            for (const int part : {g.red, g.green, g.blue})
                ASSERT_TRUE(part == 0 || part == 64 || part == 128 || part == 192) << part;
            ASSERT_TRUE(g.dx == 0 || g.dx == 1);
            ASSERT_TRUE(g.dy == 0 || g.dy == 1);
        }
    }
    // Every drawable character came up, and empty draws made shorter codes.
    EXPECT_EQ(seen.size(), 10 + 26 - 2 + 26 - 4);
    // A length of 3 shows that a blank position drops its character rather than being drawn again.
    EXPECT_TRUE(lengths.contains(3));
}

TEST(PictureCode, AnEmptyDrawShortensTheCodeAndTheShortCodeIsAccepted) {
    // Scripted draws: positions 11 ("A"), 19 (empty), 37 ("a"), 1 ("0"), then looks.
    QList<int> script{11, 19, 37, 1};
    // Each scripted value is checked against the bound the draw asks for; once the script runs
    // out, the later draws for the glyphs' looks all get 0.
    const RandomInt random = [&script](int bound) {
        const int v = script.isEmpty() ? 0 : script.takeFirst();
        EXPECT_LT(v, bound);
        return v;
    };
    // Four positions give three characters because position 19 is blank.
    const PictureCode code = drawPictureCode(random);
    EXPECT_EQ(code.text, QStringLiteral("Aa0"));
    // Matching ignores letter case but not blanks, so the same letters with a trailing space fail.
    EXPECT_TRUE(pictureCodeMatches(QStringLiteral("aA0"), code.text));
    EXPECT_FALSE(pictureCodeMatches(QStringLiteral("Aa0 "), code.text));
}

TEST(PictureCode, LayoutFollowsTheWidthsAndNarrowsARunThatWouldLeaveThePicture) {
    // Four equal glyphs with offsets 0, 1, 0, 1, laid out in a picture 65 wide, with each glyph as
    // wide as the case says.
    PictureCode code;
    for (const int dx : {0, 1, 0, 1})
        code.glyphs << PictureGlyph{QLatin1Char('W'), 18, 0, 0, 0, true, dx, 0};
    const auto width = [](int w) { return [w](const PictureGlyph&) { return w; }; };
    const struct {
        int glyphWidth;
        QList<int> x;
        double scale;
    } cases[] = {
        {10, {2, 15, 27, 40}, 1.0},         // ends at 52: fits in 65
        {12, {2, 17, 31, 46}, 1.0},         // ends at 60
        {16, {2, 21, 39, 58}, 65.0 / 76.0}, // would end at 76: the last one is narrowed in
    };
    // In the case comments a run ends at the last x plus the width plus 2, e.g. 40+10+2=52; at
    // width 16 that is 58+16+2=76, over 65, so the x values keep their usual steps and the scale
    // becomes 65/76.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyphWidth);
        const PictureLayout layout = layoutPicture(code, width(c.glyphWidth), 65);
        EXPECT_EQ(layout.x, c.x);
        EXPECT_DOUBLE_EQ(layout.scale, c.scale);
        // Whatever the width, the last glyph must end inside the 65-wide picture once scaled.
        EXPECT_LE((layout.x.last() + c.glyphWidth) * layout.scale, 65.0);
    }
}

// Input that passes every registration check; each case below breaks one part of it.
RegistrationInput goodRegistration() {
    RegistrationInput in;
    in.agreed = true;
    in.yzmstr = QStringLiteral("ab3k");
    in.UserID = QStringLiteral("newuser1");
    in.Upassword = QStringLiteral("secret99");
    in.Upassword2 = QStringLiteral("secret99");
    return in;
}

TEST(Registration, ChecksRunInOrderWithTheirMessagesAndFocus) {
    // The expected code differs in letter case from the entered "ab3k", so the base input already
    // passes the code check.
    const QString code = QStringLiteral("AB3k");
    const struct {
        const char* name;
        std::function<void(RegistrationInput&)> edit;
        bool connected;
        int lang;
        QString text;
        FormFocus focus;
    } cases[] = {
        {"not agreed, before the code",
         [](auto& in) {
             // Clearing the code as well shows that the agreement check comes before the code
             // check.
             in.agreed = false;
             in.yzmstr.clear();
         },
         true, 2, QStringLiteral("请阅读并同意用户协议和隐私政策"), FormFocus::None},
        {"code in another case passes", [](auto& in) { in.yzmstr = QStringLiteral("ab3K"); }, true,
         2, QStringLiteral("Please disconnect before you operate"), FormFocus::None},
        {"code with a trailing blank", [](auto& in) { in.yzmstr = QStringLiteral("ab3k "); }, true,
         2, QStringLiteral("验证码不对，请核对后再操作"), FormFocus::None},
        {"connected", [](auto&) {}, true, 1, QStringLiteral("请您断开连接后进行操作"),
         FormFocus::None},
        {"blank user", [](auto& in) { in.UserID = QStringLiteral("   "); }, false, 2,
         QStringLiteral("The user name cannot be empty"), FormFocus::UserID},
        {"underscore", [](auto& in) { in.UserID = QStringLiteral("new_user"); }, false, 1,
         QStringLiteral("用户名只能为字母和数字或两者的组合"), FormFocus::UserID},
        {"Chinese character", [](auto& in) { in.UserID = QStringLiteral("玩家1"); }, false, 2,
         QStringLiteral("User name can only be letters and numbers or a combination of the two"),
         FormFocus::UserID},
        {"five letters inside blanks",
         [](auto& in) { in.Upassword = in.Upassword2 = QStringLiteral("  abcde  "); }, false, 1,
         QStringLiteral("密码至少6位"), FormFocus::Upassword},
        {"blank confirmation", [](auto& in) { in.Upassword2 = QStringLiteral("  "); }, false, 3,
         toTraditional(QStringLiteral("确认密码不能为空")), FormFocus::Upassword2},
        {"equal only once trimmed", [](auto& in) { in.Upassword2 = QStringLiteral("secret99 "); },
         false, 2, QStringLiteral("The two input password do not match"), FormFocus::Upassword},
    };
    // Each case fails at the first check its edit breaks, which fixes the order: agreement,
    // picture code (case ignored, blanks kept), connection, blank user, letters and digits only,
    // password length after trimming, blank confirmation, then equality.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationInput in = goodRegistration();
        c.edit(in);
        // While connected, otherwise valid fields are still refused.
        const auto refusal = registrationRefusal(in, code, c.connected, c.lang);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_EQ(refusal->focus, c.focus);
    }
    // Blanks around the user name are trimmed before checking, whereas the two passwords are
    // compared as typed, as the "equal only once trimmed" case shows.
    RegistrationInput blanks = goodRegistration();
    blanks.UserID = QStringLiteral(" newuser1 ");
    EXPECT_FALSE(registrationRefusal(blanks, code, false, 1));
}

TEST(PasswordChange, ChecksRunInOrderWithTheirMessagesAndFocus) {
    const struct {
        PasswordInput in;
        int lang;
        QString text;
        FormFocus focus;
    } cases[] = {
        {{QStringLiteral(" "), {}, {}, {}}, 1, QStringLiteral("用户名不能为空"), FormFocus::UserID},
        {{QStringLiteral("a_b"), {}, {}, {}},
         1,
         QStringLiteral("用户名只能为字母和数字或两者的组合"),
         FormFocus::UserID},
        {{QStringLiteral("demo"), QStringLiteral("  "), {}, {}},
         2,
         QStringLiteral("Password cannot be empty"),
         FormFocus::Upassword},
        {{QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral(" abcde "),
          QStringLiteral(" abcde ")},
         1,
         QStringLiteral("新密码至少6位"),
         FormFocus::Upassword1},
        {{QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("abcdef"), {}},
         2,
         QStringLiteral("Confirm Password can not be empty"),
         FormFocus::Upassword2},
        {{QStringLiteral("demo"), QStringLiteral("demo1234"), QStringLiteral("abcdef"),
          QStringLiteral(" abcdef")},
         1,
         QStringLiteral("输入的二次密码不一致"),
         FormFocus::Upassword1},
    };
    // The old password is only checked for being blank, the new one for length after trimming, and
    // a mismatch with the confirmation focuses the new password field, not the confirmation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto refusal = passwordRefusal(c.in, c.lang);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, c.text);
        EXPECT_EQ(refusal->focus, c.focus);
    }
    // Blanks around the user name and a one-character old password still pass.
    EXPECT_FALSE(passwordRefusal({QStringLiteral(" demo "), QStringLiteral("x"),
                                  QStringLiteral("abcdef"), QStringLiteral("abcdef")},
                                 1));
}

TEST(AccountForms, RepliesAreComparedExactly) {
    const struct {
        bool registration;
        const char* reply;
        int lang;
        const char* text;
        bool closes;
    } cases[] = {
        {true, "1", 1, "已经停止注册功能，请联系客服", false},
        {true, "2", 2, "User name already exists, please re-enter a new name", false},
        {true, "ok", 1, "注册成功", true},
        {true, "ok", 2, "Successfully registered", true},
        {true, "OK", 1, "注册失败，请再试", false},
        {true, "ok\n", 1, "注册失败，请再试", false},
        {true, "", 2, "Registration failed, please try again", false},
        {false, "1", 2, "The user name or password is incorrect, please check and try again",
         false},
        {false, "2", 1, "修改失败，请稍后再试", false},
        {false, "ok", 1, "修改成功", true},
        {false, " ok", 1, "修改失败，请稍后再试", false},
        {false, "", 2, "update failed, please try again later", false},
    };
    // Only the exact replies "1", "2" and "ok" have their own messages; any other text, even one
    // differing in case, a newline or a leading blank, gives the failure message, and only "ok"
    // closes the form.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const QString reply = QString::fromUtf8(c.reply);
        const FormOutcome got =
            c.registration ? registrationOutcome(reply, c.lang) : passwordOutcome(reply, c.lang);
        EXPECT_EQ(got, (FormOutcome{QString::fromUtf8(c.text), c.closes}));
    }
    // Language 3 yields the simplified success message converted by toTraditional.
    EXPECT_EQ(passwordOutcome(QStringLiteral("ok"), 3).text,
              toTraditional(QStringLiteral("修改成功")));
}

} // namespace
