/*
 * Shared setup for the updater tests. UpdateFixture fills a temporary program folder with an old
 * client, its config and a language file. startHost loads an update offer into the emulator and
 * starts it. options() then points the updater at that running host, so startHost must run before
 * options(). snapshot and fileRequests let a test compare the folder and the emulator's request
 * log after an update.
 */
#pragma once

#include "client/platform/sim/simshell.h"
#include "emulator/emulator.h"
#include "tests/support/servicepaths.h"
#include "tests/support/waitfor.h"
#include "updater/installer.h"
#include "updater/updatelogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace updatetest {

using vctest::kUpdateCheck;

using vctest::waitFor;

// A scenario with only the update host, around the "update" object given.
inline QByteArray scenarioWith(const QString& updateJson) {
    // Port 0 in the scenario is replaced by a free port once useEphemeralPorts is called.
    return QStringLiteral(R"({"hosts": {"update": "127.0.0.11:0"}, "update": %1})")
        .arg(updateJson)
        .toUtf8();
}

// Every file below a folder with its bytes, to compare an install before and after.
inline std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> out;
    // Hidden files are included and subfolders are walked, so a leftover dot file or nested file
    // shows up in a comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out[QDir(folder).relativeFilePath(path)] = f.readAll();
    }
    return out;
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed ASSERT here returns only from this helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The emulator on loopback and a program folder with an old install in it.
class UpdateFixture : public ::testing::Test {
protected:
    void startHost(const QString& updateJson) {
        QString error;
        ASSERT_TRUE(emulator.loadScenario(scenarioWith(updateJson), &error)) << error.toStdString();
        // This must come before start, so that the host binds a free port instead of the
        // scenario's port 0.
        emulator.useEphemeralPorts();
        ASSERT_TRUE(emulator.start(&error)) << error.toStdString();
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        programdir = dir.path() + QLatin1Char('/');
        writeFile(programdir + "vcwin", "old client");
        writeFile(programdir + "vcwin.conf", "[hosts]\n");
        QDir(programdir).mkdir(QStringLiteral("lang"));
        writeFile(programdir + "lang/zh.ini", "old language");
    }
    vc::UpdaterOptions options() const {
        vc::UpdaterOptions o;
        o.programdir = programdir;
        o.updateHost = emulator.authority(QStringLiteral("update"));
        // The silence limit is kept short to make stalled tests fail fast.
        o.limits.silenceMs = 2000; // short, yet longer than a loaded machine pauses
        // No message hold, so the logic ends as soon as the update finishes.
        o.messageHoldMs = 0;
        return o;
    }
    // Returns the requests with the given method, leaving out the update check, so only file
    // downloads remain.
    QList<vcemu::RecordedRequest> fileRequests(const QString& method) const {
        QList<vcemu::RecordedRequest> out;
        for (const vcemu::RecordedRequest& r : emulator.requests())
            if (r.method == method && r.path != kUpdateCheck)
                out << r;
        return out;
    }
    QString clientPath() const { return programdir + "vcwin"; }

    vcemu::Emulator emulator;
    QTemporaryDir dir;
    QString programdir;
    vc::SimShell shell;
    vc::RealFileOps files;
};

} // namespace updatetest
