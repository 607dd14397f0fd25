#include "client/common/aesgcm.h"
#include "client/common/secretbox.h"
#include "tests/support/nativekeystore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// The box on the key file of a store folder, as the program pairs them.
struct KeyFileIn {
    explicit KeyFileIn(const QString& root) : keys(root) {}
    vctest::NativeKeyStore keys;
};
class SecretBox : private KeyFileIn, public vc::SecretBox {
public:
    explicit SecretBox(const QString& root) : KeyFileIn(root), vc::SecretBox(keys) {}
    QString keyFile() const { return keys.path(); }
};

class SecretBoxTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path() + QStringLiteral("/store"); }
};

TEST_F(SecretBoxTest, RoundTripsAnyTextUnderAPrefix) {
    SecretBox box(root());
    const QString cases[] = {QString(), QStringLiteral("demo1234"), QStringLiteral(" 密码 pw "),
                             QString(5000, QLatin1Char('x'))};
    for (const QString& plain : cases) {
        const QString stored = box.protect(plain);
        ASSERT_TRUE(SecretBox::isProtected(stored)) << qPrintable(stored);
        if (!plain.isEmpty()) {
            EXPECT_FALSE(stored.contains(plain));
        }
        EXPECT_EQ(box.unprotect(stored), plain);
        // A fresh box on the same store reads it back from the key file.
        EXPECT_EQ(SecretBox(root()).unprotect(stored), plain);
    }
    // A fresh nonce each time.
    EXPECT_NE(box.protect(QStringLiteral("same")), box.protect(QStringLiteral("same")));
}

#ifndef _WIN32
// (The Windows key file is sealed for the user instead; its own test covers it.)
TEST_F(SecretBoxTest, KeyFileIsPrivateAndWholeKey) {
    SecretBox box(root());
    ASSERT_FALSE(box.protect(QStringLiteral("x")).isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(box.keyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // No temporary files left beside it.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files), QStringList{QStringLiteral("secret.key")});
}
#endif

TEST_F(SecretBoxTest, PlainValuesPassAndDamagedOnesReadEmpty) {
    SecretBox box(root());
    EXPECT_EQ(box.unprotect(QStringLiteral("legacy plain")), QStringLiteral("legacy plain"));
    EXPECT_EQ(box.unprotect(QString()), QString());

    const QString good = box.protect(QStringLiteral("secret"));
    QByteArray raw = QByteArray::fromBase64(good.mid(5).toLatin1());
    QByteArray flipped = raw;
    flipped[flipped.size() - 1] = static_cast<char>(flipped.at(flipped.size() - 1) ^ 1);
    QByteArray flippedBody = raw;
    flippedBody[13] = static_cast<char>(flippedBody.at(13) ^ 0x40);
    const QString damaged[] = {
        QStringLiteral("vcp1:"),
        QStringLiteral("vcp1:!!!not base64!!!"),
        QStringLiteral("vcp1:") + QString::fromLatin1(raw.left(20).toBase64()),
        QStringLiteral("vcp1:") + QString::fromLatin1(flipped.toBase64()),
        QStringLiteral("vcp1:") + QString::fromLatin1(flippedBody.toBase64()),
        good.left(good.size() - 4),
        QStringLiteral("vcp1:") + QString(100000, QLatin1Char('A')),
    };
    for (const QString& s : damaged)
        EXPECT_EQ(box.unprotect(s), QString()) << qPrintable(s.left(60));

    // Another store's key does not open it.
    QTemporaryDir other;
    EXPECT_EQ(SecretBox(other.path()).unprotect(good), QString());
}

TEST_F(SecretBoxTest, ReadingNeverCreatesAKey) {
    SecretBox box(root());
    EXPECT_EQ(box.unprotect(QStringLiteral("vcp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")),
              QString());
    EXPECT_FALSE(QFile::exists(box.keyFile()));
}

TEST_F(SecretBoxTest, DamagedKeyFileIsReplacedAndUnusableStoreGivesNothing) {
    ASSERT_TRUE(QDir().mkpath(root()));
    {
        QFile f(root() + QStringLiteral("/secret.key"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("short");
    }
    SecretBox box(root());
    const QString stored = box.protect(QStringLiteral("pw"));
    EXPECT_EQ(SecretBox(root()).unprotect(stored), QStringLiteral("pw"));

    // A store root below a plain file cannot hold a key.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    SecretBox nowhere(blocker.fileName() + QStringLiteral("/store"));
    EXPECT_EQ(nowhere.protect(QStringLiteral("pw")), QString());
}

// A published AES-256-GCM vector (96-bit IV, associated data, a partial last
// block): every backend must seal exactly this, or stored passwords would not
// open after the backend changes.
TEST(AesGcm, MatchesThePublishedVectorAndRejectsAnyChange) {
    using namespace vc::aesgcm;
    const QByteArray key =
        QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = QByteArray::fromHex("cafebabefacedbaddecaf888");
    const QByteArray aad = QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    const QByteArray plain =
        QByteArray::fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                            "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
    const QByteArray sealed =
        QByteArray::fromHex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                            "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"
                            "76fc6ece0f4e1768cddf8853bb2d551b");

    EXPECT_EQ(seal(key, nonce, aad, plain).value_or(QByteArray()).toHex(), sealed.toHex());
    EXPECT_EQ(open(key, nonce, aad, sealed).value_or(QByteArray()).toHex(), plain.toHex());
    // Empty text: the tag alone.
    EXPECT_EQ(seal(key, nonce, {}, {}).value_or(QByteArray()).size(), kTagBytes);

    QByteArray otherAad = aad;
    otherAad[0] = static_cast<char>(otherAad.at(0) ^ 1);
    QByteArray otherNonce = nonce;
    otherNonce[11] = static_cast<char>(otherNonce.at(11) ^ 1);
    EXPECT_FALSE(open(key, nonce, otherAad, sealed));
    EXPECT_FALSE(open(key, otherNonce, aad, sealed));
    EXPECT_FALSE(open(key, nonce, aad, sealed.left(kTagBytes - 1)));
    EXPECT_FALSE(open(key.left(16), nonce, aad, sealed));
    EXPECT_EQ(randomBytes(32).size(), 32);
    EXPECT_NE(randomBytes(16), randomBytes(16));
}

} // namespace
