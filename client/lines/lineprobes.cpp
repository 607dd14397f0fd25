#include "client/lines/lineprobes.h"

#include "client/base/appstate.h"
#include "client/base/delay.h"
#include "client/base/uipost.h"
#include "client/common/langtext.h"
#include "client/lines/linecatalog.h"
#include "client/lines/lineview.h"
#include "client/platform/icmp.h"
#include "client/routing/routeinfo.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

namespace vc {

namespace {

using Clock = std::chrono::steady_clock;

// How often the smart choice looks whether its last probes are in, once every
// request has gone out.
constexpr int kChoiceRecheckMs = 2;
// The smart producer's pace.
constexpr auto kChoicePace = std::chrono::milliseconds(1);

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// One batch test or one smart choice. Ending it under its lock guarantees that
// no probe result is written after the end.
struct LineProbes::Run {
    mutable std::mutex mutex;
    bool active = true;
    QString failText; // the batch test's "Unknown" / "禁ping"
    // The smart choice: probes queued and not yet answered or timed out, and
    // whether the producer has queued them all (with the time the last is due).
    std::atomic<int> open{0};
    std::atomic<bool> produced{false};
    std::atomic<Clock::time_point> lastDue{};

    bool isActive() const {
        std::lock_guard lock(mutex);
        return active;
    }
    void end() {
        std::lock_guard lock(mutex);
        active = false;
    }
};

// `bestdelay` and `bestlinename` change together under one lock, since many
// probes finish at once; `onelinedelay` shares it.
struct LineProbes::Best {
    mutable std::mutex mutex;
    int bestdelay = kBestDelayStart;
    QString bestlinename;
    QString onelinedelay;
};

LineProbes::LineProbes(LineProbeDeps deps, LineView& v, QObject* parent)
    : QObject(parent), d(deps), view(v), m_best(std::make_shared<Best>()),
      m_post(std::make_shared<UiPost>(this)), m_tp1(d.engine, kTp1Workers),
      m_tpbat(d.engine, kTpbatWorkers), m_tpone(d.engine, kTponeWorkers), m_pingthread([this] {
          std::shared_ptr<Run> run;
          {
              std::lock_guard lock(m_runMutex);
              run = m_batchRun;
          }
          pingthreadExecute(run);
      }),
      m_pingthreadbat([this] {
          std::shared_ptr<Run> run;
          {
              std::lock_guard lock(m_runMutex);
              run = m_aiRun;
          }
          pingthreadbatExecute(run);
      }),
      m_pingthreadone([this] {
          const LineRow row = d.lines.vt1().focused();
          if (!row)
              return;
          sleepMs(10);
          const auto best = m_best;
          const auto post = m_post;
          m_tpone.queue({row->ip, kPayload, kTtl, kProbeTimeoutMs}, [this, best,
                                                                     post](const EchoReply& reply) {
              const QString value =
                  reply.ok ? QString::number(latencyValue(reply.rttMs)) : QString();
              {
                  std::lock_guard lock(best->mutex);
                  best->onelinedelay = value;
              }
              if (value.isEmpty())
                  return;
              // Only delivered while this object lives.
              post->post([this, value] {
                  view.setLinelabel(QStringLiteral("当前节点：") + d.lines.IPAddrTxt().text() +
                                    QStringLiteral(" | 延时：") + value + QStringLiteral("ms"));
              });
          });
      }) {
    m_btnSpeedCaption = startCaption(d.app.langindex);
    connect(&d.Timer1, &QTimer::timeout, this, &LineProbes::Timer1Timer);
    d.lines.setSingleProbe([this] { pingthreadoneExecute(); });
}

LineProbes::~LineProbes() {
    m_post->detach();
    d.lines.setSingleProbe({});
    std::lock_guard lock(m_runMutex);
    if (m_batchRun)
        m_batchRun->end();
    if (m_aiRun)
        m_aiRun->end();
    // The producers see their run ended within 10 ms and are joined with their
    // thread objects; probes still in flight keep only shared state alive.
}

QString LineProbes::startCaption(int langindex) {
    return langText(langindex, QStringLiteral("Bat Speed"), QStringLiteral("批量测速"));
}

QString LineProbes::pauseCaption(int langindex) {
    return langText(langindex, QStringLiteral("Pause Speed"), QStringLiteral("暂停测速"));
}

void LineProbes::retranslate() {
    m_btnSpeedCaption =
        d.app.speedtesting ? pauseCaption(d.app.langindex) : startCaption(d.app.langindex);
    view.setBtnSpeedCaption(m_btnSpeedCaption);
}

int LineProbes::bestdelay() const {
    std::lock_guard lock(m_best->mutex);
    return m_best->bestdelay;
}

QString LineProbes::bestlinename() const {
    std::lock_guard lock(m_best->mutex);
    return m_best->bestlinename;
}

QString LineProbes::onelinedelay() const {
    std::lock_guard lock(m_best->mutex);
    return m_best->onelinedelay;
}

void LineProbes::btn_speedClick() {
    if (d.lines.IPAddrTxt().text().trimmed().isEmpty()) {
        view.focusLineSelector();
        return;
    }
    const int lang = d.app.langindex;
    if (m_btnSpeedCaption == pauseCaption(lang)) {
        stopspeedtest(startCaption(lang));
        return;
    }
    d.lines.vt1().setSort(1, Qt::AscendingOrder);
    auto run = std::make_shared<Run>();
    run->failText = langText(lang, QStringLiteral("Unknown"), QStringLiteral("禁ping"));
    {
        std::lock_guard lock(m_runMutex);
        if (m_batchRun)
            m_batchRun->end();
        m_batchRun = run;
    }
    d.app.speedtesting = true;
    // A producer of a run stopped a moment ago ends within 10 ms.
    if (!m_pingthread.execute()) {
        m_pingthread.wait();
        m_pingthread.execute();
    }
    m_btnSpeedCaption = pauseCaption(lang);
    view.setBtnSpeedCaption(m_btnSpeedCaption);
    d.Timer1.start();
}

void LineProbes::stopspeedtest(const QString& caption, bool sort) {
    d.app.speedtesting = false;
    {
        std::lock_guard lock(m_runMutex);
        if (m_batchRun)
            m_batchRun->end();
    }
    m_btnSpeedCaption = caption;
    view.setBtnSpeedCaption(caption);
    if (sort)
        d.lines.vt1().sortNow();
    d.Timer1.stop();
}

void LineProbes::Timer1Timer() {
    d.lines.vt1().sortNow();
}

bool LineProbes::batchActive(const Run& run) const {
    return d.app.speedtesting && run.isActive();
}

void LineProbes::pingthreadExecute(const std::shared_ptr<Run>& run) {
    if (!run)
        return;
    LineTable& vt1 = d.lines.vt1();
    const auto changed = vt1.changeSignal();
    std::atomic<bool>* testing = &d.app.speedtesting;
    while (batchActive(*run)) {
        const int n = vt1.count();
        if (n == 0) {
            sleepMs(10);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            if (!batchActive(*run))
                return;
            sleepMs(10);
            while (m_tp1.waiting() >= kTp1QueueBound && batchActive(*run))
                sleepMs(10);
            const LineRow row = vt1.rowAt(i);
            if (!row || !batchActive(*run))
                continue;
            m_tp1.queue({row->ip, kPayload, kTtl, kBatchTimeoutMs},
                        [row, run, changed, testing](const EchoReply& reply) {
                            std::lock_guard lock(run->mutex);
                            if (!run->active || !*testing || reply.status == EchoStatus::NoFacility)
                                return;
                            if (reply.ok)
                                row->setDelay(QString::number(latencyValue(reply.rttMs)));
                            else
                                row->setLost(run->failText);
                            changed->notify();
                        });
        }
        m_post->post([this, run] {
            if (batchActive(*run))
                d.lines.vt1().sortNow();
        });
    }
}

void LineProbes::pingthreadoneExecute() {
    // Refused while the previous start is still in its 10 ms; that is ignored.
    m_pingthreadone.execute();
}

bool LineProbes::waitForRouteInfo() {
    for (int i = 0; i < 6 && !d.routeinfo.routeinfoready(); ++i) {
        delay(500);
        if (applicationQuitting())
            return false;
    }
    return d.routeinfo.routeinfoready();
}

void LineProbes::noailineClick() {
    waitForRouteInfo();
}

void LineProbes::ailineClick() {
    // Re-entered from a wait inside a running choice: that choice decides.
    if (m_choosing)
        return;
    m_choosing = true;
    try {
        chooseLine();
    } catch (...) {
        m_aitesting = false;
    }
    m_choosing = false;
}

void LineProbes::chooseLine() {
    if (!waitForRouteInfo())
        return;
    {
        std::lock_guard lock(m_best->mutex);
        m_best->bestdelay = kBestDelayStart;
    }
    LineCatalog& lines = d.lines;
    const QString region = d.routeinfo.gameregion();
    QString area;
    if (!region.isEmpty()) {
        const int index = int(lines.AreaTxt2().items().indexOf(region));
        if (index < 0) {
            d.routeinfo.setAichosen(false);
            return;
        }
        lines.AreaTxt2().select(index);
        lines.AreaTxt2Change();
        area = region;
    } else {
        area = lines.AreaTxt2().text();
        if (area.isEmpty()) {
            d.routeinfo.setAichosen(false);
            return;
        }
    }

    m_vt2.clear();
    if (lines.linecatalog().keys(area).isEmpty()) {
        d.routeinfo.setAichosen(false);
        return;
    }
    const QString zone = d.routeinfo.gamezone();
    const QList<LineFields>& fields = lines.areaFields(area);
    QList<LineRow> rows;
    rows.reserve(fields.size());
    for (const LineFields& f : fields) {
        if (!zone.isEmpty() && f.zonename != zone)
            continue;
        rows.append(makeRow(f));
    }
    m_vt2.setRows(std::move(rows));

    auto run = std::make_shared<Run>();
    {
        std::lock_guard lock(m_runMutex);
        m_aiRun = run;
    }
    m_aitesting = true;
    if (!m_pingthreadbat.execute()) {
        m_pingthreadbat.wait();
        m_pingthreadbat.execute();
    }
    // Every probe sent is waited for: the choice ends once each has answered or
    // timed out, and at the latest one time-out after the last request went out.
    while (!applicationQuitting()) {
        const bool allOut = run->produced && m_tpbat.waiting() == 0;
        const Clock::time_point now = Clock::now();
        if (allOut && (run->open == 0 ||
                       now >= m_tpbat.lastOut() + std::chrono::milliseconds(kProbeTimeoutMs)))
            break;
        // Nothing can end the wait before the last request is due: one sleep
        // until then (a quit still ends it), however many lines there are.
        const auto untilLast =
            std::chrono::duration_cast<std::chrono::milliseconds>(run->lastDue.load() - now);
        delay(int(std::clamp<qint64>(untilLast.count(), kChoiceRecheckMs, INT_MAX)));
    }
    view.pumpMessages();
    m_aitesting = false;
    run->end();
    // The probes leave `vt2` alone while they run; it is shown as it is now.
    m_vt2.changeSignal()->notify();

    lines.areaitemClick(lines.AreaTxt2().index());
    if (m_vt2.count() == 0) {
        d.routeinfo.setAichosen(false);
        return;
    }
    d.routeinfo.setAichosen(true);
    const QString name = bestlinename();
    focusline(m_vt2, name);
    focusline(lines.vt1(), name);
    if (lines.vt1().count() > 0)
        lines.vt1Click();
}

void LineProbes::pingthreadbatExecute(const std::shared_ptr<Run>& run) {
    if (!run)
        return;
    const auto best = m_best;
    const int n = m_vt2.count();
    // One row per millisecond, on a fixed schedule that the engine keeps: the
    // whole series is handed over at once, so no thread wakes up per row.
    auto due = Clock::now();
    for (int i = 0; i < n && run->isActive(); ++i) {
        const LineRow row = m_vt2.rowAt(i);
        due += kChoicePace;
        if (!row)
            continue;
        ++run->open;
        run->lastDue = due;
        m_tpbat.queue({row->ip, kPayload, kTtl, kProbeTimeoutMs, due},
                      [row, run, best](const EchoReply& reply) {
                          {
                              // A result after the choice ended is dropped, so the chosen
                              // line and `bestdelay` always belong together.
                              std::lock_guard runLock(run->mutex);
                              if (run->active) {
                                  const int value = reply.ok ? latencyValue(reply.rttMs) : 10000;
                                  row->setDelay(QString::number(value));
                                  std::lock_guard lock(best->mutex);
                                  if (value < best->bestdelay) {
                                      best->bestdelay = value;
                                      best->bestlinename = row->name;
                                  }
                              }
                          }
                          --run->open;
                      });
    }
    run->produced = true;
}

} // namespace vc
