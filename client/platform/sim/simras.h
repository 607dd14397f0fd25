#pragma once

#include "client/base/uipost.h"
#include "client/platform/ras.h"
#include "client/platform/sim/simmachine.h"

#include <QObject>
#include <atomic>
#include <list>
#include <memory>
#include <set>
#include <thread>

namespace vc {

// The Ras seam on the simulated machine. A dial walks OpenPort, PortOpened,
// ConnectDevice, DeviceConnected, Authenticate, then asks the machine's tunnel
// authority (on a thread of its own) and ends in Authenticated and Connected, or
// with the authority's error.
// Each step is a timer on the thread that created this object (the UI thread);
// dial and hangUp are called on that thread too.
class SimRas : public Ras {
public:
    explicit SimRas(std::shared_ptr<SimMachine> machine);
    ~SimRas() override;

    bool writeEntry(const RasEntry& entry) override;
    std::optional<RasEntry> readEntry(const QString& name) const override;
    bool entryExists(const QString& name) const override;
    bool deleteEntry(const QString& name) override;
    QStringList entryNames() const override;
    bool setDialParams(const RasDialParams& params) override;

    RasHandle dial(const QString& entryName, Notifier notifier, std::uint32_t* error) override;
    RasStatus status(RasHandle handle) const override;
    QString clientAddress(RasHandle handle) const override;
    std::optional<RasStatistics> statistics(RasHandle handle) const override;
    bool resetStatistics(RasHandle handle) override;
    // The status reads Disconnected until the event loop next runs, then 601.
    bool hangUp(RasHandle handle) override;
    std::vector<RasConnection> connections() const override;
    QString errorText(std::uint32_t code) const override;

private:
    void step(RasHandle handle, std::size_t index, const Notifier& notifier);
    void schedule(RasHandle handle, std::size_t index, Notifier notifier);
    void decide(RasHandle handle, const TunnelDecision& decision, const Notifier& notifier);
    void joinFinished();

    struct Asker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::shared_ptr<SimMachine> machine_;
    // Owns the pending step timers: they die with this object.
    std::unique_ptr<QObject> timers_;
    std::shared_ptr<UiPost> post_;
    // Threads asking the tunnel authority; joined when they are done or at the end.
    std::list<Asker> askers_;
    std::set<RasHandle> hungUp_;
};

} // namespace vc
