#pragma once

#include "client/base/workerthread.h"
#include "client/lines/linetable.h"
#include "client/lines/probepool.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

class QTimer;

namespace vc {

struct AppState;
class EchoEngine;
class LineCatalog;
class LineView;
class RouteInfo;
class UiPost;

struct LineProbeDeps {
    // Read by probes still in flight: must outlive the engine.
    AppState& app;
    LineCatalog& lines;
    RouteInfo& routeinfo;
    // Must outlive this object.
    EchoEngine& engine;
    QTimer& Timer1;
};

// Latency probing: the batch speed test of `vt1`, the single-line probe and the
// smart line choice over the hidden list `vt2`. Handlers run on the window
// thread; producers are worker threads; probes run on the echo engine and
// write only the rows' delays, the best values and `onelinedelay`.
class LineProbes : public QObject {
    Q_OBJECT
public:
    // Echo settings of the paths.
    static constexpr int kPayload = 56;
    static constexpr int kTtl = 64;
    static constexpr int kBatchTimeoutMs = 4000;
    static constexpr int kProbeTimeoutMs = 1000;
    // Workers of the pools: `tp1`, `tpbat`, `tpone`.
    static constexpr int kTp1Workers = 40;
    static constexpr int kTpbatWorkers = 1000;
    static constexpr int kTponeWorkers = 1;
    // The batch producer waits while this many requests wait in `tp1`, so
    // lines that never answer cannot grow the queue without end.
    static constexpr int kTp1QueueBound = 40;
    static constexpr int kBestDelayStart = 1000;

    LineProbes(LineProbeDeps deps, LineView& view, QObject* parent = nullptr);
    ~LineProbes() override;

    static QString startCaption(int langindex); // "批量测速" / "Bat Speed"
    static QString pauseCaption(int langindex); // "暂停测速" / "Pause Speed"
    QString btnSpeedCaption() const { return m_btnSpeedCaption; }
    // The idle caption in a new interface language.
    void retranslate();

    void btn_speedClick();
    // Ends the batch test; the tunnel coming up ends it without the sort.
    void stopspeedtest(const QString& caption, bool sort = true);
    void Timer1Timer();
    // The single-line probe of the focused row of `vt1`.
    void pingthreadoneExecute();
    void ailineClick();
    void noailineClick();

    LineTable& vt2() { return m_vt2; }
    bool aitesting() const { return m_aitesting; }
    int bestdelay() const;
    QString bestlinename() const;
    QString onelinedelay() const;
    ProbePool& tp1() { return m_tp1; }
    ProbePool& tpbat() { return m_tpbat; }
    ProbePool& tpone() { return m_tpone; }
    WorkerThread& pingthread() { return m_pingthread; }
    WorkerThread& pingthreadbat() { return m_pingthreadbat; }

private:
    struct Run;
    struct Best;
    bool waitForRouteInfo();
    void pingthreadExecute(const std::shared_ptr<Run>& run);
    void pingthreadbatExecute(const std::shared_ptr<Run>& run);
    bool batchActive(const Run& run) const;
    void chooseLine();

    LineProbeDeps d;
    LineView& view;
    LineTable m_vt2;
    QString m_btnSpeedCaption;
    std::atomic<bool> m_aitesting{false};
    bool m_choosing = false;

    std::shared_ptr<Best> m_best;
    std::shared_ptr<UiPost> m_post;

    std::mutex m_runMutex; // guards the runs handed to the producers
    std::shared_ptr<Run> m_batchRun;
    std::shared_ptr<Run> m_aiRun;

    ProbePool m_tp1;
    ProbePool m_tpbat;
    ProbePool m_tpone;
    WorkerThread m_pingthread;
    WorkerThread m_pingthreadbat;
    WorkerThread m_pingthreadone;
};

} // namespace vc
