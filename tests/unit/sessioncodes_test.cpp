#include "client/service/sessioncodes.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using namespace vc;

QString h(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

const SessionSalts kSalts{QStringLiteral("abcd"), QStringLiteral("efghi"),
                          QStringLiteral("jklmnop"), QStringLiteral("qrstuvw"),
                          QStringLiteral("123")};

TEST(SessionCodes, FollowTheAgreedDerivation) {
    const QString users[] = {QStringLiteral("alice01"), QString(), QStringLiteral("用户")};
    const QString passwords[] = {QStringLiteral("secret"), QString(), QStringLiteral("пароль")};
    for (int i = 0; i < 3; ++i) {
        const QString& u = users[i];
        const QString& p = passwords[i];
        const QString a = h(h(u) + "abcd");
        const QString b = h(h(p) + "efghi");
        const QString c = h(a + b + "jklmnop");
        const QString d = h(c + "qrstuvw");

        const SessionCodes codes = deriveSessionCodes(u, p, kSalts);
        EXPECT_EQ(codes.connectcode, h(c + "123" + d)) << i;
        EXPECT_EQ(codes.viewstr, h(h(h(u + p)).mid(10)).left(8)) << i;
        EXPECT_EQ(codes.checkcode, h(h(h(u)).mid(7)).left(5)) << i;

        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]*$"));
        EXPECT_TRUE(hex.match(codes.connectcode + codes.viewstr + codes.checkcode).hasMatch());
        EXPECT_EQ(codes.connectcode.size(), 32);
        EXPECT_EQ(codes.viewstr.size(), 8);
        EXPECT_EQ(codes.checkcode.size(), 5);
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
