#include "client/service/sessioncodes.h"
#include "emulator/codes.h"

#include <gtest/gtest.h>

namespace {

using namespace vc;

const SessionSalts kSalts{QStringLiteral("abcd"), QStringLiteral("efghi"),
                          QStringLiteral("jklmnop"), QStringLiteral("qrstuvw"),
                          QStringLiteral("123")};

// Known answers worked out by a separate program from the agreed derivation, so a
// misreading shared by the client and the emulator cannot pass.
TEST(SessionCodes, MatchKnownAnswers) {
    const SessionSalts demoSalts{QStringLiteral("qvxa"), QStringLiteral("mrlkp"),
                                 QStringLiteral("tobnesw"), QStringLiteral("hyzcdui"),
                                 QStringLiteral("482")};
    const struct {
        QString user;
        QString password;
        const SessionSalts& salts;
        const char* connectcode;
        const char* viewstr;
        const char* checkcode;
    } cases[] = {
        {QStringLiteral("alice01"), QStringLiteral("secret"), kSalts,
         "92f91f2b4ba5aafbc4073eb11c10579c", "79147c22", "15666"},
        {QStringLiteral("demo"), QStringLiteral("demo1234"), demoSalts,
         "e5cdc6f37c3fd16211db2fc97341a196", "f5791f0d", "862ea"},
        {QStringLiteral("用户"), QStringLiteral("пароль"), kSalts,
         "c2e480b9432d4402d1f6cab54fe3d3ad", "e8e7263e", "c659a"},
        {QString(), QString(), kSalts, "21db685d804be976f40ea8274617fc23", "38ace244", "b71b7"},
    };
    for (const auto& c : cases) {
        const SessionCodes codes = deriveSessionCodes(c.user, c.password, c.salts);
        EXPECT_EQ(codes.connectcode, QLatin1String(c.connectcode)) << qPrintable(c.user);
        EXPECT_EQ(codes.viewstr, QLatin1String(c.viewstr)) << qPrintable(c.user);
        EXPECT_EQ(codes.checkcode, QLatin1String(c.checkcode)) << qPrintable(c.user);
        // The emulator checks what the client sends with its own copy of the rule.
        const vcemu::Salts salts{c.salts.salt1, c.salts.salt2, c.salts.salt3, c.salts.salt4,
                                 c.salts.salt5};
        EXPECT_EQ(vcemu::expectedConnectCode(c.user, c.password, salts),
                  QLatin1String(c.connectcode));
        EXPECT_EQ(vcemu::expectedViewStr(c.user, c.password), QLatin1String(c.viewstr));
        EXPECT_EQ(vcemu::expectedCheckCode(c.user), QLatin1String(c.checkcode));
    }
}

TEST(SessionCodes, EachSaltReachesOnlyTheConnectCode) {
    const SessionCodes base = deriveSessionCodes("bob", "pw", kSalts);
    for (QString SessionSalts::*salt :
         {&SessionSalts::salt1, &SessionSalts::salt2, &SessionSalts::salt3, &SessionSalts::salt4,
          &SessionSalts::salt5}) {
        SessionSalts changed = kSalts;
        changed.*salt += QLatin1Char('x');
        const SessionCodes codes = deriveSessionCodes("bob", "pw", changed);
        EXPECT_NE(codes.connectcode, base.connectcode);
        EXPECT_EQ(codes.viewstr, base.viewstr);
        EXPECT_EQ(codes.checkcode, base.checkcode);
    }
    // The check code depends on the user name alone.
    EXPECT_EQ(deriveSessionCodes("bob", "other", kSalts).checkcode, base.checkcode);
    EXPECT_NE(deriveSessionCodes("bob", "other", kSalts).viewstr, base.viewstr);
}

} // namespace
