/*
 * Checks how a dial user name and password are settled. settleCredentials either uses the login
 * directly, for some auth types, or posts a check request and hands the reply to
 * credentialsFromCheckReply. The reply may keep the login, replace the user name, replace both, or
 * give no name at all. RecordingPost stands in for the HTTP post and keeps the last request so its
 * address, fields and timeout can be compared.
 */
#include "client/tunnel/credentials.h"
#include "emulator/encoders.h"

#include <gtest/gtest.h>

namespace {

using vc::CredentialOutcome;

// A fake post that answers with a fixed reply. It counts calls and overwrites the last address,
// fields and timeout on each call.
struct RecordingPost {
    QString reply;
    int calls = 0;
    QString address;
    QList<vc::FormField> fields;
    int timeoutMs = 0;
    // The returned function captures this, so the RecordingPost must outlive it. The reply's
    // second member is true exactly when the reply text is empty.
    vc::ConnectCheckPost fn() {
        return [this](const QString& a, const QList<vc::FormField>& f, int t) {
            ++calls;
            address = a;
            fields = f;
            timeoutMs = t;
            return vc::HttpReply{reply, reply.isEmpty()};
        };
    }
};

class TunnelCredentials : public ::testing::Test {
protected:
    // Baseline inputs. sysdomainname, as host and port, becomes the host part of the check
    // address.
    vc::CredentialInputs in() const {
        vc::CredentialInputs i;
        i.serverip = QStringLiteral("127.0.5.1");
        i.loginuser = QStringLiteral("alice");
        i.loginpass = QStringLiteral("pw1");
        i.connectcode = QStringLiteral("cc99");
        i.sysdomainname = QStringLiteral("127.0.0.3:8000");
        return i;
    }
    // Applies encode64 twice, the form the tests give to user names carried in check replies.
    QString twice(const QString& s) const { return vcemu::encode64(vcemu::encode64(s)); }
    // Default DeployConfig, which supplies the account marker and the two reply separators.
    vc::DeployConfig config;
    RecordingPost post;
};

// Types 1, 3, 5 and 7 settle at once without posting. Type 1 keeps the login name, and 3, 5 and 7
// put a backslash-separated prefix numbered by the type before it.
TEST_F(TunnelCredentials, OwnAccountTypesSendNoCheck) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "alice"},
        {"3", "tessaro03\\alice"},
        {"5", "tessaro05\\alice"},
        {"7", "tessaro07\\alice"},
    };
    for (const auto& [type, user] : cases) {
        vc::CredentialInputs i = in();
        i.authType = QString::fromLatin1(type);
        const vc::CredentialResult r = vc::settleCredentials(i, config, post.fn());
        EXPECT_EQ(r.outcome, CredentialOutcome::Settled);
        EXPECT_FALSE(r.checkSent);
        EXPECT_EQ(r.credentials.userName, QString::fromLatin1(user)) << type;
        EXPECT_EQ(r.credentials.password, QStringLiteral("pw1"));
        EXPECT_TRUE(r.credentials.ownaccountdial);
    }
    EXPECT_EQ(post.calls, 0);
}

TEST_F(TunnelCredentials, CheckRequestFieldsAndAddress) {
    // Types 2, empty, 8 and 10 all post the check. With the account-marker reply, the login name
    // is kept and marked as the user's own account.
    for (const char* type : {"2", "", "8", "10"}) {
        vc::CredentialInputs i = in();
        i.authType = QString::fromLatin1(type);
        post.reply = config.accountMarker;
        const vc::CredentialResult r = vc::settleCredentials(i, config, post.fn());
        EXPECT_TRUE(r.checkSent) << type;
        EXPECT_EQ(r.credentials.userName, QStringLiteral("alice"));
        EXPECT_TRUE(r.credentials.ownaccountdial);
    }
    EXPECT_EQ(post.calls, 4);
    EXPECT_EQ(post.address,
              QStringLiteral("http://127.0.0.3:8000/api/pc/int/ipcheckvcnet2112.php"));
    EXPECT_EQ(post.timeoutMs, 4000);
    ASSERT_EQ(post.fields.size(), 4);
    const QStringList names{QStringLiteral("serverip"), QStringLiteral("username"),
                            QStringLiteral("Upassword"), QStringLiteral("checkcode")};
    const QStringList values{QStringLiteral("127.0.5.1"), QStringLiteral("alice"),
                             QStringLiteral("pw1"), QStringLiteral("cc99")};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(post.fields[k].name, names[k]);
        EXPECT_EQ(post.fields[k].value, values[k]);
    }
}

// The default empty reply counts as no answer, and no credentials are produced.
TEST_F(TunnelCredentials, EmptyReplyIsUnanswered) {
    vc::CredentialInputs i = in();
    i.authType = QStringLiteral("2");
    const vc::CredentialResult r = vc::settleCredentials(i, config, post.fn());
    EXPECT_EQ(r.outcome, CredentialOutcome::CheckUnanswered);
    EXPECT_TRUE(r.credentials.userName.isEmpty());
}

TEST_F(TunnelCredentials, ReplyForms) {
    const QString a = config.separatorA;
    const QString b = config.separatorB;
    struct Case {
        QString reply;
        CredentialOutcome outcome;
        QString user;
        QString password;
        bool own;
    };
    // The exact account marker keeps the login. With separator A and a non-empty second piece, the
    // first piece is decoded twice for the user name and the second is decoded with
    // encodeScrambledB's counterpart for the password, and the account is not the user's own. Text
    // after separator B is decoded twice for the user name, with the login password kept. Nothing
    // after B, unknown text, the marker with a trailing space, or an ending A with no B gives no
    // user name.
    const Case cases[] = {
        {config.accountMarker, CredentialOutcome::Settled, QStringLiteral("alice"),
         QStringLiteral("pw1"), true},
        {twice(QStringLiteral("t-77")) + a + vcemu::encodeScrambledB(QStringLiteral("s3cret!")),
         CredentialOutcome::Settled, QStringLiteral("t-77"), QStringLiteral("s3cret!"), false},
        // Separator A with an empty second piece falls through to separator B.
        {a + QStringLiteral("x") + b + twice(QStringLiteral("t-88")), CredentialOutcome::Settled,
         QStringLiteral("t-88"), QStringLiteral("pw1"), true},
        {QStringLiteral("ok") + b + twice(QStringLiteral("t-99")), CredentialOutcome::Settled,
         QStringLiteral("t-99"), QStringLiteral("pw1"), true},
        {QStringLiteral("ok") + b, CredentialOutcome::NoUserName, {}, {}, false},
        {QStringLiteral("unexpected text"), CredentialOutcome::NoUserName, {}, {}, false},
        {config.accountMarker + QLatin1Char(' '), CredentialOutcome::NoUserName, {}, {}, false},
        {QString(QChar(0xff)) + QChar(1) + a, CredentialOutcome::NoUserName, {}, {}, false},
    };
    // Each reply is parsed against the same login, so a kept "alice"/"pw1" shows the login was
    // reused.
    for (const Case& c : cases) {
        const vc::CredentialResult r = vc::credentialsFromCheckReply(
            c.reply, QStringLiteral("alice"), QStringLiteral("pw1"), config);
        EXPECT_EQ(r.outcome, c.outcome) << c.reply.toStdString();
        EXPECT_EQ(r.credentials.userName, c.user) << c.reply.toStdString();
        EXPECT_EQ(r.credentials.password, c.password) << c.reply.toStdString();
        EXPECT_EQ(r.credentials.ownaccountdial, c.own) << c.reply.toStdString();
    }
}

} // namespace
