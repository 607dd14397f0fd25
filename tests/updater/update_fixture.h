#pragma once

#include "client/platform/sim/simshell.h"
#include "emulator/emulator.h"
#include "updater/installer.h"
#include "updater/updatelogic.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace updatetest {

inline const QString kCheckPath = QStringLiteral("/api/pc/int/updatecheckvcnet2111.php");

// Runs the event loop until `done` holds; false after `ms`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A scenario with only the update host, around the "update" object given.
inline QByteArray scenarioWith(const QString& updateJson) {
    return QStringLiteral(R"({"hosts": {"update": "127.0.0.11:0"}, "update": %1})")
        .arg(updateJson)
        .toUtf8();
}

// Every file below a folder with its bytes, to compare an install before and after.
inline std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> out;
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
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The emulator on loopback and a program folder with an old install in it.
class UpdateFixture : public ::testing::Test {
protected:
    void startHost(const QString& updateJson) {
        QString error;
        ASSERT_TRUE(emulator.loadScenario(scenarioWith(updateJson), &error)) << error.toStdString();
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
        o.limits.silenceMs = 2000; // short, yet longer than a loaded machine pauses
        o.messageHoldMs = 0;
        return o;
    }
    QList<vcemu::RecordedRequest> fileRequests(const QString& method) const {
        QList<vcemu::RecordedRequest> out;
        for (const vcemu::RecordedRequest& r : emulator.requests())
            if (r.method == method && r.path != kCheckPath)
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
