// Throughput of the updater's download (HEAD, GET to a ".tmp", sha256 check, fsync)
// of a 100 MB file from vcemu on loopback, against curl fetching the same file,
// alone and followed by the same checks (sha256sum, sync).
#include "emulator/emulator.h"
#include "emulator/updatehost.h"
#include "updater/filedownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// 100 MiB, 104857600 bytes; the emulator serves a file of exactly this size and every tool's
// result is checked against it.
constexpr qint64 kSize = 100 * 1024 * 1024;
constexpr int kRuns = 3;

// Sorts a copy and takes index size/2, the middle of the three runs; the list is never empty here
// because every run either adds a figure or ends the program.
double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// MiB per second from the fixed size: 500 ms gives 100 / 0.5 = 200.
double mbPerSecond(double ms) {
    return static_cast<double>(kSize) / (1024.0 * 1024.0) / (ms / 1000.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vcemu::Emulator emulator;
    QString error;
    // A scenario with one update file, "big", of kSize bytes; its index 0 in `files` is the "0/"
    // in the URL below.
    const QByteArray scenario = QStringLiteral(R"({"hosts": {"update": "127.0.0.11:0"},
        "update": {"mainfile": "vcwin", "files": [{"filename": "big", "size": %1}]}})")
                                    .arg(kSize)
                                    .toUtf8();
    if (!emulator.loadScenario(scenario, &error)) {
        std::fprintf(stderr, "scenario: %s\n", qPrintable(error));
        return 1;
    }
    emulator.useEphemeralPorts();
    if (!emulator.start(&error)) {
        std::fprintf(stderr, "vcemu: %s\n", qPrintable(error));
        return 1;
    }
    const QString url =
        emulator.url(QStringLiteral("update"), vcemu::kUpdateFilesPath) + QStringLiteral("0/big");
    // The expected digest is computed from the same generated content the emulator serves, so the
    // updater's check passes only when every byte arrived.
    const QString sha256 = QString::fromLatin1(
        QCryptographicHash::hash(vcemu::updateFileContent(emulator.scenario().update.files[0]),
                                 QCryptographicHash::Sha256)
            .toHex());
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("big.tmp"));

    QList<double> updater, curl, curlChecked;
    // Never set; the download only needs a flag to poll.
    const std::atomic<bool> cancel{false};
    // The three ways are run in turn within each round, so a busy moment of the machine tends to
    // fall on all of them.
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        const vc::DownloadOutcome out =
            vc::downloadToFile(url, target, sha256, vc::DownloadLimits{}, cancel, {});
        updater << static_cast<double>(t.nsecsElapsed()) / 1e6;
        // A wrong byte count is a failure even with an Ok status.
        if (out.status != vc::DownloadOutcome::Status::Ok || out.bytes != kSize) {
            std::fprintf(stderr, "updater download failed: %s\n", qPrintable(out.reason));
            return 1;
        }
        // Removed after each tool so the next one starts with no file at the target.
        QFile::remove(target);

        t.restart();
        // -f makes curl exit non-zero on an HTTP error and --noproxy '*' keeps any proxy setting
        // off the loopback fetch; the size check catches a short file.
        const int rc = QProcess::execute(QStringLiteral("curl"),
                                         {QStringLiteral("-sf"), QStringLiteral("--noproxy"),
                                          QStringLiteral("*"), QStringLiteral("-o"), target, url});
        curl << static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (rc != 0 || QFile(target).size() != kSize) {
            std::fprintf(stderr, "curl failed (%d); is it installed?\n", rc);
            return 1;
        }
        QFile::remove(target);

        // The same work as the updater: the digest and the file on disk before it counts.
        t.restart();
        // The target and URL arrive as $1 and $2, with "sh" as $0; the && chain makes any failing
        // step give a non-zero code.
        const QString script = QStringLiteral("curl -sf --noproxy '*' -o \"$1\" \"$2\" && "
                                              "sha256sum \"$1\" >/dev/null && sync \"$1\"");
        const int rc2 =
            QProcess::execute(QStringLiteral("sh"),
                              {QStringLiteral("-c"), script, QStringLiteral("sh"), target, url});
        curlChecked << static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (rc2 != 0) {
            std::fprintf(stderr, "curl + sha256sum + sync failed (%d)\n", rc2);
            return 1;
        }
        QFile::remove(target);
    }
    const double u = median(updater), c = median(curl), cc = median(curlChecked);
    std::printf("updater download of 100 MB from vcemu (HEAD, GET, sha256, fsync), median of %d: "
                "%.0f ms, %.0f MB/s\n",
                kRuns, u, mbPerSecond(u));
    std::printf("curl -o of the same file, median of %d: %.0f ms, %.0f MB/s\n", kRuns, c,
                mbPerSecond(c));
    std::printf("curl -o, sha256sum, sync of the same file, median of %d: %.0f ms, %.0f MB/s\n",
                kRuns, cc, mbPerSecond(cc));
    // A ratio below 1 means the updater was faster than that curl variant.
    std::printf("ratio updater/curl: %.2f; updater/(curl + sha256sum + sync): %.2f\n", u / c,
                u / cc);
    return 0;
}
