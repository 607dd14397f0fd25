// Verdicts and round-trip times of the echo multiplexer next to fping on the
// same targets: live loopback addresses and silent addresses of a private
// network namespace (nothing leaves the machine).
//
//   lines_fping_bench [live] [dead] [rounds]   (default: 20 5 5)

#include "bench/benchstats.h"
#include "client/platform/linux/icmpmux.h"
#include "client/platform/linux/linuxicmp.h"
#include "tests/support/privatenet.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace vc;

namespace {

// One side's figures for one target: how many echo requests were answered and the round-trip time
// of each answer in ms.
struct Result {
    int answered = 0;
    std::vector<double> rtts; // ms
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int live = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const int dead = argc > 2 ? QByteArray(argv[2]).toInt() : 5;
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 5;
    QStringList targets;
    for (int i = 0; i < live; ++i)
        targets << QStringLiteral("127.0.5.%1").arg(i + 1);
    for (int i = 0; i < dead; ++i)
        targets << QString::fromStdString(vctest::deadAddress(i));

    // Keyed by target text; operator[] creates an empty Result on first use, and value() returns
    // an empty one for a target that never answered.
    QMap<QString, Result> ours, theirs;
    QString fpingError;
    // A non-empty return is taken below as the reason the comparison was skipped.
    const std::string why = vctest::runInPrivateNet(
        [&] {
            IcmpMux mux;
            std::mutex mutex;
            std::condition_variable cv;
            int open = 0;
            // Each round submits every target once, then waits until all its replies are in, so
            // rounds never overlap.
            for (int r = 0; r < rounds; ++r) {
                for (const QString& t : targets) {
                    // open is raised under the lock before submit, so the wait below cannot see
                    // zero while requests are still pending.
                    std::lock_guard lock(mutex);
                    ++open;
                    // t is captured by value because the loop reference moves on before the reply
                    // arrives; the shared maps and counter are touched only under the mutex.
                    mux.submit(t, 56, 64, 500, [&, t](const EchoReply& reply) {
                        std::lock_guard inner(mutex);
                        if (reply.ok) {
                            ++ours[t].answered;
                            ours[t].rtts.push_back(reply.rttMs);
                        }
                        --open;
                        cv.notify_all();
                    });
                }
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return open == 0; });
            }
            // fping prints "target : rtt rtt - rtt" on stderr with -C.
            const QString command = QStringLiteral("fping -q -C %1 -t 500 -p 100 %2 2>&1")
                                        .arg(rounds)
                                        .arg(targets.join(QLatin1Char(' ')));
            FILE* pipe = ::popen(command.toLocal8Bit().constData(), "r");
            if (!pipe) {
                fpingError = QStringLiteral("cannot run fping");
                return;
            }
            char line[4096];
            while (std::fgets(line, sizeof line, pipe)) {
                const QString text = QString::fromLocal8Bit(line).trimmed();
                const QStringList parts = text.split(QLatin1Char(':'));
                if (parts.size() != 2 || !targets.contains(parts[0].trimmed()))
                    continue;
                Result& r = theirs[parts[0].trimmed()];
                for (const QString& v : parts[1].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    bool ok = false;
                    const double ms = v.toDouble(&ok);
                    if (ok) {
                        ++r.answered;
                        r.rtts.push_back(ms);
                    }
                }
            }
            // A failed pclose or no parsed line only records a note; the comparison still prints.
            if (::pclose(pipe) == -1 || theirs.isEmpty())
                fpingError = QStringLiteral("fping gave no results");
        },
        dead, true);
    if (!why.empty()) {
        std::printf("fping comparison: skipped (%s)\n", why.c_str());
        return 0;
    }
    int agree = 0;
    std::vector<double> oursLive, theirsLive;
    int oursDead = 0, theirsDead = 0;
    for (const QString& t : targets) {
        // A target is live for a side if any round answered, e.g. 1 answer out of 5 rounds is live
        // and 0 out of 5 is dead.
        const bool weSay = ours.value(t).answered > 0;
        const bool theySay = theirs.value(t).answered > 0;
        agree += weSay == theySay;
        oursDead += !weSay;
        theirsDead += !theySay;
        // RTTs of all targets and rounds are pooled into one summary per side.
        for (double v : ours.value(t).rtts)
            oursLive.push_back(v);
        for (double v : theirs.value(t).rtts)
            theirsLive.push_back(v);
    }
    std::printf("fping comparison: live/dead verdicts agree on %d of %lld targets\n", agree,
                static_cast<long long>(targets.size()));
    std::printf("fping comparison: dead targets: ours %d, fping %d (of %d silent)\n", oursDead,
                theirsDead, dead);
    // Our times print with no decimals, fping's with three.
    std::printf("fping comparison: RTT of answers: ours %s (whole ms), fping %s\n",
                benchstats::text(oursLive, "ms").c_str(),
                benchstats::text(theirsLive, "ms", 3).c_str());
    if (!fpingError.isEmpty())
        std::printf("fping comparison: %s\n", qPrintable(fpingError));
    // Returns 0 even when fping gave nothing; that case only adds a printed note.
    return 0;
}
