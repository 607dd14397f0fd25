/*
 * Tests RememberedStore, which keeps login choices as values under one current-user registry key
 * and protects the password through a SecretBox. That SecretBox takes its key from a key store
 * kept in a temporary directory. The fixture wires an in-memory registry, the key store, the
 * SecretBox and the store together, and put and get reach the raw values so tests can seed old
 * data and inspect what was written. The cases cover defaults, a plain password, saving at login
 * and at close, a lost or damaged key, parsing of savelang, and a registry that refuses to create
 * keys.
 */
#include "client/common/secretbox.h"
#include "client/login/rememberedvalues.h"
#include "tests/support/memregistry.h"
#include "tests/support/nativekeystore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vc::Hive;
using vc::RegValue;

const QString kKey = QStringLiteral("Software\\velocorclient");

class RememberedTest : public ::testing::Test {
protected:
    // Members are built in declaration order: dir before the key store that uses its path, the key
    // store before secrets, and registry and secrets before store.
    QTemporaryDir dir;
    vctest::MemRegistry registry;
    vctest::NativeKeyStore keys{dir.path()};
    vc::SecretBox secrets{keys};
    vc::RememberedStore store{registry, secrets};

    // put writes raw values directly, bypassing the store's own saving and password protection.
    void put(const QString& name, const RegValue& v) {
        registry.createKey(Hive::CurrentUser, kKey);
        registry.writeValue(Hive::CurrentUser, kKey, name, v);
    }
    std::optional<RegValue> get(const QString& name) const {
        return registry.readValue(Hive::CurrentUser, kKey, name);
    }
};

TEST_F(RememberedTest, FirstRunReadsDefaults) {
    const vc::RememberedValues v = store.read();
    EXPECT_FALSE(v.savepassword);
    EXPECT_FALSE(v.readmyagree);
    EXPECT_TRUE(v.username.isEmpty());
    EXPECT_TRUE(v.password.isEmpty());
    EXPECT_FALSE(v.savelang.has_value());
}

TEST_F(RememberedTest, LegacyPlainPasswordIsReadBack) {
    put(QStringLiteral("savepassword"), RegValue::ofInteger(1));
    put(QStringLiteral("username"), RegValue::ofText(QStringLiteral(" old ")));
    // A password stored as plain text comes back as it is, and the username keeps its spaces.
    put(QStringLiteral("password"), RegValue::ofText(QStringLiteral("plain pw")));
    const vc::RememberedValues v = store.read();
    EXPECT_TRUE(v.savepassword);
    EXPECT_EQ(v.username, QStringLiteral(" old "));
    EXPECT_EQ(v.password, QStringLiteral("plain pw"));
}

TEST_F(RememberedTest, LoginSavesUntrimmedValuesWithThePasswordProtected) {
    ASSERT_TRUE(
        store.saveAtLogin({true, true, 2, QStringLiteral(" demo "), QStringLiteral("pw 1 ")}));
    EXPECT_EQ(get(QStringLiteral("savepassword")), RegValue::ofInteger(1));
    EXPECT_EQ(get(QStringLiteral("readmyagree")), RegValue::ofInteger(1));
    EXPECT_EQ(get(QStringLiteral("savelang")), RegValue::ofText(QStringLiteral("2")));
    EXPECT_EQ(get(QStringLiteral("username")), RegValue::ofText(QStringLiteral(" demo ")));
    const QString stored = get(QStringLiteral("password")).value_or(RegValue{}).text;
    EXPECT_TRUE(vc::SecretBox::isProtected(stored)) << qPrintable(stored);
    EXPECT_FALSE(stored.contains(QStringLiteral("pw 1")));

    const vc::RememberedValues v = store.read();
    EXPECT_TRUE(v.savepassword);
    EXPECT_TRUE(v.readmyagree);
    EXPECT_EQ(v.username, QStringLiteral(" demo "));
    EXPECT_EQ(v.password, QStringLiteral("pw 1 "));
    EXPECT_EQ(v.savelang, 2);
}

TEST_F(RememberedTest, UncheckedRememberLeavesAndHidesTheOldCredentials) {
    ASSERT_TRUE(store.saveAtLogin({true, true, 0, QStringLiteral("a"), QStringLiteral("b")}));
    const auto before = get(QStringLiteral("password"));
    // With remember unchecked, the old username and protected password stay in the registry
    // unchanged, but read hides them.
    ASSERT_TRUE(store.saveAtLogin({false, true, 0, QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(get(QStringLiteral("username")), RegValue::ofText(QStringLiteral("a")));
    EXPECT_EQ(get(QStringLiteral("password")), before);
    const vc::RememberedValues v = store.read();
    EXPECT_FALSE(v.savepassword);
    EXPECT_TRUE(v.username.isEmpty());
    EXPECT_TRUE(v.password.isEmpty());
}

// A protected password whose key is gone is reported, not silently emptied, and
// only once: the value that can never open again is dropped after the telling.
TEST_F(RememberedTest, PasswordWhoseKeyIsGoneIsReportedOnce) {
    // The first round deletes the key file; the second replaces it with five bytes. Each round
    // saves again first.
    for (const char* damage : {"missing", "damaged"}) {
        ASSERT_TRUE(
            store.saveAtLogin({true, true, 1, QStringLiteral("demo"), QStringLiteral("pw")}));
        QFile::remove(keys.path());
        if (std::string_view(damage) == "damaged") {
            QFile key(keys.path());
            ASSERT_TRUE(key.open(QIODevice::WriteOnly));
            key.write("short");
        }
        // A new run: nothing of the old key is held in memory.
        vc::SecretBox fresh(keys);
        vc::RememberedStore later(registry, fresh);
        vc::RememberedValues v = later.read();
        EXPECT_TRUE(v.passwordUnreadable) << damage;
        EXPECT_TRUE(v.password.isEmpty()) << damage;
        EXPECT_EQ(v.username, QStringLiteral("demo")) << damage;
        // forgetPassword drops the value that can no longer be opened, so the next read no longer
        // flags it, while the remember flag and the username stay.
        ASSERT_TRUE(later.forgetPassword());
        v = later.read();
        EXPECT_FALSE(v.passwordUnreadable) << damage;
        EXPECT_TRUE(v.savepassword) << damage;
        EXPECT_EQ(v.username, QStringLiteral("demo")) << damage;
    }
    EXPECT_EQ(
        vc::unreadablePasswordText(2),
        QStringLiteral("The remembered password can no longer be read, please enter it again"));
}

TEST_F(RememberedTest, CloseWritesOnlyTheTwoStates) {
    // saveAtClose takes the remember and agreement flags and writes only those two values, as
    // integers.
    ASSERT_TRUE(store.saveAtClose(true, false));
    QStringList names = registry.valueNames(Hive::CurrentUser, kKey);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("readmyagree"), QStringLiteral("savepassword")}));
    EXPECT_EQ(get(QStringLiteral("savepassword")), RegValue::ofInteger(1));
    EXPECT_EQ(get(QStringLiteral("readmyagree")), RegValue::ofInteger(0));
    // The next creation sees savepassword but has no credentials to fill in.
    const vc::RememberedValues v = store.read();
    EXPECT_TRUE(v.savepassword);
    EXPECT_TRUE(v.username.isEmpty());
}

TEST_F(RememberedTest, SavelangSelectsOnlyAnExistingItem) {
    const struct {
        const char* stored;
        std::optional<int> item;
    } cases[] = {{"0", 0},
                 {"1", 1},
                 {"2", 2},
                 {"", std::nullopt},
                 {"3", std::nullopt},
                 {"-1", std::nullopt},
                 {"x", std::nullopt},
                 {"1a", std::nullopt}};
    for (const auto& c : cases) {
        put(QStringLiteral("savelang"), RegValue::ofText(QString::fromLatin1(c.stored)));
        EXPECT_EQ(store.read().savelang, c.item) << c.stored;
    }
    // A value of the other kind is no value.
    put(QStringLiteral("savelang"), RegValue::ofInteger(1));
    EXPECT_FALSE(store.read().savelang.has_value());
}

TEST_F(RememberedTest, RefusingStoreFailsQuietly) {
    // With key creation refused, both saves return false and read falls back to the defaults.
    registry.refuseCreate = true;
    EXPECT_FALSE(store.saveAtLogin({true, true, 1, QStringLiteral("u"), QStringLiteral("p")}));
    EXPECT_FALSE(store.saveAtClose(true, true));
    EXPECT_FALSE(store.read().savepassword);
}

} // namespace
