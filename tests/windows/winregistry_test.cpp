/*
 * Tests vc::WinRegistry against the real current-user hive. Each fixture works under a fresh key
 * with a random UUID suffix, and TearDown deletes that whole tree so runs never see each other's
 * values. The first test round-trips text and integer values through nested keys. The second
 * plants values of other types and unterminated text with raw Win32 calls, then checks how the
 * backend reads them.
 */
#include "client/platform/win/winhandle.h"
#include "client/platform/win/winregistry.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

using vc::Hive;
using vc::RegValue;

class WinRegistryTest : public ::testing::Test {
protected:
    // Deletes recursively, including everything created under base. The result is ignored, so a
    // test that never created base still tears down.
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, vc::win::wide(base).c_str()); }
    vc::WinRegistry reg;
    // QUuid::Id128 gives the 32 hex digits without braces or dashes, which keeps the key name
    // valid and unique to this fixture.
    const QString base =
        QStringLiteral("Software\\vcwin-test-") + QUuid::createUuid().toString(QUuid::Id128);
};

TEST_F(WinRegistryTest, RoundTripsBothKindsThroughNestedKeys) {
    // The path starts with a separator and has two levels that do not exist yet, so createKey must
    // create both in one call.
    const QString key = QLatin1Char('\\') + base + QStringLiteral("\\velocor客户端\\inner");
    EXPECT_FALSE(reg.keyExists(Hive::CurrentUser, key));
    EXPECT_FALSE(
        reg.writeValue(Hive::CurrentUser, key, QStringLiteral("x"), RegValue::ofInteger(1)))
        << "writing needs an existing key";
    ASSERT_TRUE(reg.createKey(Hive::CurrentUser, key));
    EXPECT_TRUE(reg.keyExists(Hive::CurrentUser, key));

    // Text outside any ANSI code page, and the integer's full range.
    const RegValue text = RegValue::ofText(QStringLiteral("加速 ü 🎮 \\ end"));
    const RegValue empty = RegValue::ofText(QString());
    // The largest 32-bit value must read back equal to what was written.
    const RegValue number = RegValue::ofInteger(0xFFFFFFFFu);
    ASSERT_TRUE(reg.writeValue(Hive::CurrentUser, key, QStringLiteral("用户名"), text));
    ASSERT_TRUE(reg.writeValue(Hive::CurrentUser, key, QStringLiteral("empty"), empty));
    ASSERT_TRUE(reg.writeValue(Hive::CurrentUser, key, QStringLiteral("langindex"), number));
    EXPECT_EQ(reg.readValue(Hive::CurrentUser, key, QStringLiteral("用户名")), text);
    EXPECT_EQ(reg.readValue(Hive::CurrentUser, key, QStringLiteral("EMPTY")), empty)
        << "value names compare without case";
    EXPECT_EQ(reg.readValue(Hive::CurrentUser, key, QStringLiteral("langindex")), number);
    // A value changes kind when written with the other one.
    ASSERT_TRUE(reg.writeValue(Hive::CurrentUser, key, QStringLiteral("langindex"),
                               RegValue::ofText(QStringLiteral("2"))));
    EXPECT_EQ(reg.readValue(Hive::CurrentUser, key, QStringLiteral("langindex")),
              RegValue::ofText(QStringLiteral("2")));

    // Sorted so the comparison does not depend on the order valueNames returns.
    QStringList names = reg.valueNames(Hive::CurrentUser, key);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("empty"), QStringLiteral("langindex"),
                                  QStringLiteral("用户名")}));
    EXPECT_TRUE(reg.deleteValue(Hive::CurrentUser, key, QStringLiteral("empty")));
    // A deleted value reads as nothing, and deleting it a second time reports failure.
    EXPECT_FALSE(reg.readValue(Hive::CurrentUser, key, QStringLiteral("empty")));
    EXPECT_FALSE(reg.deleteValue(Hive::CurrentUser, key, QStringLiteral("empty")));
}

TEST_F(WinRegistryTest, ValuesOfOtherKindsOrMissingKeysReadAsNothing) {
    ASSERT_TRUE(reg.createKey(Hive::CurrentUser, base));
    vc::win::UniqueRegKey key;
    HKEY raw = nullptr;
    // KEY_SET_VALUE is the only right the raw RegSetValueExW calls below need.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, vc::win::wide(base).c_str(), 0, KEY_SET_VALUE, &raw),
              ERROR_SUCCESS);
    key.reset(raw);
    const BYTE blob[3] = {1, 2, 3};
    ASSERT_EQ(RegSetValueExW(key.get(), L"blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    // Text stored without its terminator still reads whole.
    const wchar_t bare[] = {L'a', L'b'};
    // sizeof bare is 4 bytes: two wide characters and no terminating zero.
    ASSERT_EQ(RegSetValueExW(key.get(), L"bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(bare),
                             sizeof bare),
              ERROR_SUCCESS);

    // A REG_BINARY value is neither text nor integer, so it reads as nothing.
    EXPECT_FALSE(reg.readValue(Hive::CurrentUser, base, QStringLiteral("blob")));
    EXPECT_EQ(reg.readValue(Hive::CurrentUser, base, QStringLiteral("bare")),
              RegValue::ofText(QStringLiteral("ab")));
    // A missing subkey gives an empty read and an empty name list rather than an error.
    EXPECT_FALSE(
        reg.readValue(Hive::CurrentUser, base + QStringLiteral("\\none"), QStringLiteral("x")));
    EXPECT_TRUE(reg.valueNames(Hive::CurrentUser, base + QStringLiteral("\\none")).isEmpty());
}

} // namespace
