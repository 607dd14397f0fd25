/*
 * Checks the emulator's update host from the client side. A real update check against the host
 * must list its keys in the service's order and give each file the SHA-256 of its bytes, unless a
 * fault or an explicit false changes that. Each file URL must point at the host's file path.
 * parseUpdateOffer must refuse a malformed offer and name the mistake.
 */
#include "emulator/updatehost.h"
#include "update_fixture.h"
#include "updater/updatereply.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace {

using namespace updatetest;

class UpdateHost : public UpdateFixture {};

TEST_F(UpdateHost, TheReplyListsEveryFileWithItsDigestInTheServiceKeyOrder) {
    startHost(QStringLiteral(R"({"netversion": "2.1.13", "mainfile": "vcwin", "notes": ["a"],
        "files": [{"filename": "lang/zh.ini", "text": "abc"},
                  {"filename": "b", "text": "abc", "fault": "baddigest"},
                  {"filename": "c", "text": "abc", "sha256": false}]})"));
    const QString reply = vc::requestUpdateCheck(emulator.authority(QStringLiteral("update")));
    QStringList keys;
    // Each key is searched for as "key": in the raw text; a missing key gives position -1.
    for (const char* key : {"id", "data", "updateset", "data2", "netversion", "mainfile"})
        keys << QString::number(
            reply.indexOf(QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\":")));
    QStringList sorted = keys;
    // The positions are compared as numbers, since sorting them as text would put "100" before
    // "20".
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    // The list being already sorted means the keys appear in the order listed above.
    EXPECT_EQ(keys, sorted) << reply.toStdString();
    EXPECT_FALSE(keys.contains(QStringLiteral("-1")));

    const vc::UpdateInfo info = vc::readUpdateReply(reply);
    ASSERT_EQ(info.updatefiles.size(), 3);
    // The expected digest is the hex SHA-256 of the file's text, "abc".
    const QString abc =
        QString::fromLatin1(QCryptographicHash::hash("abc", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(info.updatefiles[0].sha256, abc);
    // The baddigest fault sends a wrong digest, and "sha256": false leaves the digest empty.
    EXPECT_NE(info.updatefiles[1].sha256, abc);
    EXPECT_TRUE(info.updatefiles[2].sha256.isEmpty());
    EXPECT_TRUE(info.updatefiles[0].fileurl.startsWith(
        emulator.url(QStringLiteral("update"), vcemu::kUpdateFilesPath)));
}

TEST(UpdateHostScenario, MistakesInTheOfferAreNamed) {
    // Each offer holds one mistake: an unknown key, an unknown fault, a program path going up, a
    // negative size, and an unknown key in a file entry.
    const QStringList bad{
        R"({"unknown": 1})",
        R"({"files": [{"filename": "a", "fault": "sometimes"}]})",
        R"({"files": [{"filename": "a", "program": "../etc/passwd"}]})",
        R"({"files": [{"filename": "a", "size": -1}]})",
        R"({"files": [{"filename": "a", "colour": "red"}]})",
    };
    for (const QString& json : bad) {
        SCOPED_TRACE(json.toStdString());
        QString error;
        EXPECT_FALSE(
            vcemu::parseUpdateOffer(QJsonDocument::fromJson(json.toUtf8()).object(), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
