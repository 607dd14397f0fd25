#include "client/platform/linux/fileregistry.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using vc::Hive;
using vc::RegValue;

const QString kKey = QStringLiteral("Software\\velocorclient");

// The same behaviour is asked of the in-memory and the file-backed registry.
struct SimFactory {
    std::unique_ptr<vc::Registry> make() {
        return std::make_unique<vc::SimRegistry>(std::make_shared<vc::SimMachine>());
    }
};
struct FileFactory {
    QTemporaryDir dir;
    std::unique_ptr<vc::Registry> make() {
        return std::make_unique<vc::FileRegistry>(dir.path() + QStringLiteral("/store"));
    }
};

template <typename Factory> class RegistryContract : public ::testing::Test {
protected:
    Factory factory;
    std::unique_ptr<vc::Registry> reg = factory.make();
};
using Backends = ::testing::Types<SimFactory, FileFactory>;
TYPED_TEST_SUITE(RegistryContract, Backends);

TYPED_TEST(RegistryContract, RoundTripsTextAndIntegerPerHive) {
    auto& r = *this->reg;
    ASSERT_TRUE(r.createKey(Hive::CurrentUser, kKey));
    EXPECT_TRUE(r.writeValue(Hive::CurrentUser, kKey, QStringLiteral("loginuser"),
                             RegValue::ofText(QStringLiteral("张三 \"x\"\r\n"))));
    EXPECT_TRUE(r.writeValue(Hive::CurrentUser, kKey, QStringLiteral("big"),
                             RegValue::ofInteger(4294967295u)));
    EXPECT_EQ(r.readValue(Hive::CurrentUser, kKey, QStringLiteral("loginuser")),
              RegValue::ofText(QStringLiteral("张三 \"x\"\r\n")));
    EXPECT_EQ(r.readValue(Hive::CurrentUser, kKey, QStringLiteral("big")),
              RegValue::ofInteger(4294967295u));
    // Overwrite changes the kind too.
    EXPECT_TRUE(
        r.writeValue(Hive::CurrentUser, kKey, QStringLiteral("big"), RegValue::ofText(QString())));
    EXPECT_EQ(r.readValue(Hive::CurrentUser, kKey, QStringLiteral("big")),
              RegValue::ofText(QString()));
    // The other hive is separate.
    EXPECT_FALSE(r.readValue(Hive::LocalMachine, kKey, QStringLiteral("loginuser")));
    EXPECT_TRUE(r.deleteValue(Hive::CurrentUser, kKey, QStringLiteral("big")));
    EXPECT_FALSE(r.deleteValue(Hive::CurrentUser, kKey, QStringLiteral("big")));
    EXPECT_EQ(r.valueNames(Hive::CurrentUser, kKey), QStringList{QStringLiteral("loginuser")});
}

TYPED_TEST(RegistryContract, NamesCompareCaseInsensitivelyAndKeepFirstSpelling) {
    auto& r = *this->reg;
    ASSERT_TRUE(r.createKey(Hive::LocalMachine, QStringLiteral("\\Abc\\Def\\")));
    EXPECT_TRUE(r.keyExists(Hive::LocalMachine, QStringLiteral("ABC\\dEF")));
    EXPECT_TRUE(r.keyExists(Hive::LocalMachine, QStringLiteral("abc")));
    ASSERT_TRUE(r.createKey(Hive::LocalMachine, QStringLiteral("ABC\\DEF\\Ghi")));
    EXPECT_TRUE(r.writeValue(Hive::LocalMachine, QStringLiteral("abc\\def\\ghi"),
                             QStringLiteral("ProhibitIpSec"), RegValue::ofInteger(0)));
    EXPECT_TRUE(r.writeValue(Hive::LocalMachine, QStringLiteral("Abc\\Def\\Ghi"),
                             QStringLiteral("PROHIBITIPSEC"), RegValue::ofInteger(1)));
    EXPECT_EQ(r.readValue(Hive::LocalMachine, QStringLiteral("aBc\\dEf\\gHi"),
                          QStringLiteral("prohibitipsec")),
              RegValue::ofInteger(1));
    EXPECT_EQ(r.valueNames(Hive::LocalMachine, QStringLiteral("abc\\def\\ghi")),
              QStringList{QStringLiteral("ProhibitIpSec")});
}

TYPED_TEST(RegistryContract, MissingKeyFailsWritesAndReadsNothing) {
    auto& r = *this->reg;
    EXPECT_FALSE(r.keyExists(Hive::CurrentUser, QStringLiteral("No\\Such")));
    EXPECT_FALSE(r.writeValue(Hive::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("v"),
                              RegValue::ofInteger(1)));
    EXPECT_FALSE(r.keyExists(Hive::CurrentUser, QStringLiteral("No\\Such")));
    EXPECT_FALSE(r.readValue(Hive::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("v")));
    EXPECT_FALSE(r.deleteValue(Hive::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("v")));
    EXPECT_TRUE(r.valueNames(Hive::CurrentUser, QStringLiteral("No\\Such")).isEmpty());
    EXPECT_FALSE(r.createKey(Hive::CurrentUser, QString(256, QLatin1Char('k'))));
}

class FileRegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/store");
    vc::FileRegistry reg{root};

    QStringList filesInRoot() const {
        return QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(FileRegistryTest, SecondInstanceSeesWritesAndFilesArePrivate) {
    vc::FileRegistry other(root);
    ASSERT_TRUE(reg.createKey(Hive::CurrentUser, kKey));
    ASSERT_TRUE(reg.writeValue(Hive::CurrentUser, kKey, QStringLiteral("a"),
                               RegValue::ofText(QStringLiteral("1"))));
    EXPECT_EQ(other.readValue(Hive::CurrentUser, kKey, QStringLiteral("A")),
              RegValue::ofText(QStringLiteral("1")));
    ASSERT_TRUE(other.writeValue(Hive::CurrentUser, kKey, QStringLiteral("a"),
                                 RegValue::ofText(QStringLiteral("2"))));
    EXPECT_EQ(reg.readValue(Hive::CurrentUser, kKey, QStringLiteral("a")),
              RegValue::ofText(QStringLiteral("2")));
    // No temporary file is left behind.
    EXPECT_EQ(filesInRoot(),
              (QStringList{QStringLiteral("hkcu.json"), QStringLiteral("hkcu.json.lock")}));
    // The store may hold remembered credentials.
    const auto perms = QFileInfo(reg.hiveFile(Hive::CurrentUser)).permissions();
    EXPECT_TRUE(perms.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(FileRegistryTest, CorruptOrForeignStoreReadsAsMissingAndIsSetAside) {
    const QByteArray bad[] = {
        "{not json",
        "[]",
        R"({"name":"","values":[],"keys":[{"name":"A","values":[{"name":"v","kind":"integer","data":-1}],"keys":[]}]})",
        R"({"name":"","values":[],"keys":[{"name":"A","values":[],"keys":[]},{"name":"a","values":[],"keys":[]}]})",
        R"({"name":"","values":[{"name":"v","kind":"blob","data":"x"}],"keys":[]})",
        QByteArray("\x00\xff\xfe", 3),
    };
    for (const QByteArray& bytes : bad) {
        ASSERT_TRUE(QDir().mkpath(root));
        QFile f(reg.hiveFile(Hive::CurrentUser));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_FALSE(reg.keyExists(Hive::CurrentUser, QStringLiteral("A"))) << bytes.constData();
        EXPECT_TRUE(reg.valueNames(Hive::CurrentUser, QString()).isEmpty());
        ASSERT_TRUE(reg.createKey(Hive::CurrentUser, QStringLiteral("B")));
        EXPECT_TRUE(reg.keyExists(Hive::CurrentUser, QStringLiteral("b")));
        QFile aside(reg.hiveFile(Hive::CurrentUser) + QStringLiteral(".corrupt"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
    }
}

TEST_F(FileRegistryTest, StoreThatCannotBeOpenedReadsAsMissingAndIsNeverReplaced) {
    // A folder in place of the hive file cannot be opened, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(reg.hiveFile(Hive::CurrentUser) + QStringLiteral("/x")));
    EXPECT_FALSE(reg.keyExists(Hive::CurrentUser, kKey));
    EXPECT_FALSE(reg.createKey(Hive::CurrentUser, kKey));
    EXPECT_TRUE(QFileInfo(reg.hiveFile(Hive::CurrentUser) + QStringLiteral("/x")).isDir());
    EXPECT_FALSE(QFileInfo::exists(reg.hiveFile(Hive::CurrentUser) + QStringLiteral(".corrupt")));
}

TEST_F(FileRegistryTest, ConcurrentWritersLoseNothing) {
    ASSERT_TRUE(reg.createKey(Hive::LocalMachine, kKey));
    constexpr int kPerWriter = 25;
    auto writer = [this](QChar prefix) {
        vc::FileRegistry own(root);
        for (int i = 0; i < kPerWriter; ++i)
            own.writeValue(Hive::LocalMachine, kKey, QString(prefix) + QString::number(i),
                           RegValue::ofInteger(std::uint32_t(i)));
    };
    std::thread a(writer, QLatin1Char('a'));
    std::thread b(writer, QLatin1Char('b'));
    a.join();
    b.join();
    EXPECT_EQ(reg.valueNames(Hive::LocalMachine, kKey).size(), 2 * kPerWriter);
    EXPECT_EQ(filesInRoot(),
              (QStringList{QStringLiteral("hklm.json"), QStringLiteral("hklm.json.lock")}));
}

} // namespace
