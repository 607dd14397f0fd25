/*
 * Drives simulated dial-up connections on a shared SimMachine; entry, status and statistics calls
 * go straight to it. dial starts a record there, then timers walk it through kDialSteps one
 * dialStepMs apart. After the last step the tunnel authority is asked on its own thread, and
 * decide finishes the dial through the machine. Hung-up handles wait in hungUp_ until a zero-delay
 * timer or the destructor releases them.
 */
#include "client/platform/sim/simras.h"

#include <QTimer>
#include <array>
#include <atomic>
#include <map>

namespace vc {

namespace {

// The states a dial passes before the far end decides.
constexpr std::array<std::uint32_t, 5> kDialSteps = {
    rasstate::OpenPort, rasstate::PortOpened, rasstate::ConnectDevice, rasstate::DeviceConnected,
    rasstate::Authenticate};

} // namespace

SimRas::SimRas(std::shared_ptr<SimMachine> machine)
    : machine_(std::move(machine)), timers_(std::make_unique<QObject>()),
      post_(std::make_shared<UiPost>(timers_.get())) {}

SimRas::~SimRas() {
    // Dials still in progress are abandoned with this object; connections that are
    // up stay, as they outlive the program on a real machine.
    post_->detach();
    for (Asker& a : askers_)
        a.thread.join();
    // Timers go before the release loop, so a pending release timer from hangUp cannot also run;
    // its handles are still in hungUp_ and are released below.
    timers_.reset();
    for (const RasHandle h : hungUp_)
        machine_->releaseConnection(h);
}

bool SimRas::writeEntry(const RasEntry& entry) {
    return machine_->writeRasEntry(entry);
}

std::optional<RasEntry> SimRas::readEntry(const QString& name) const {
    return machine_->rasEntry(name);
}

bool SimRas::entryExists(const QString& name) const {
    return machine_->rasEntry(name).has_value();
}

bool SimRas::deleteEntry(const QString& name) {
    return machine_->deleteRasEntry(name);
}

QStringList SimRas::entryNames() const {
    return machine_->rasEntryNames();
}

bool SimRas::setDialParams(const RasDialParams& params) {
    return machine_->setRasDialParams(params);
}

RasHandle SimRas::dial(const QString& entryName, Notifier notifier, std::uint32_t* error) {
    std::uint32_t code = 0;
    const RasHandle handle = machine_->beginDial(entryName, &code);
    if (error)
        *error = code;
    // A missing entry gives handle 0 and 623; only a real handle gets its first step.
    if (handle != 0)
        schedule(handle, 0, std::move(notifier));
    return handle;
}

void SimRas::schedule(RasHandle handle, std::size_t index, Notifier notifier) {
    // Each step owns the notifier and moves it on to the next schedule.
    QTimer::singleShot(machine_->dialStepMs(), timers_.get(),
                       [this, handle, index, n = std::move(notifier)] { step(handle, index, n); });
}

// index 0 to 4 picks a kDialSteps state and 5 asks the authority. With dialStepMs 100, OpenPort is
// reported about 100 ms after dial, Authenticate about 500 ms and the authority is asked about 600
// ms.
void SimRas::step(RasHandle handle, std::size_t index, const Notifier& notifier) {
    const auto notify = [&](std::uint32_t state, std::uint32_t error) {
        if (notifier)
            notifier(handle, state, error);
    };
    if (index < kDialSteps.size()) {
        const std::uint32_t state = kDialSteps[index];
        // A dial that is gone or hung up ends its chain of timers here.
        if (!machine_->advanceDial(handle, state))
            return;
        // Scheduled before the notifier runs, which may hang up or dial again.
        if (state != rasstate::Authenticate || !machine_->dialsHang())
            schedule(handle, index + 1, notifier);
        // With dialsHang set, Authenticate is the last state reported, and the dial stays there
        // until hung up.
        notify(state, 0);
        return;
    }
    if (index == kDialSteps.size()) {
        const auto inputs = machine_->dialInputs(handle);
        const TunnelAuthority authority = machine_->tunnelAuthority();
        // Without inputs or an authority the dial stays in Authenticate with no further step.
        if (!inputs || !authority)
            return;
        // The far end may take its time, or never answer: it is asked on a thread of
        // its own and its decision comes back to this thread.
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The thread holds its own copies of the authority and inputs, so later changes on the
        // machine do not reach this dial.
        std::thread asker([authority, inputs = *inputs, post = post_, done, this, handle,
                           notifier] {
            const TunnelDecision decision = authority(inputs.first, inputs.second);
            post->post([this, handle, decision, notifier] { decide(handle, decision, notifier); });
            *done = true;
        });
        // Finished threads are joined first, so askers_ keeps only threads still waiting.
        joinFinished();
        askers_.push_back({std::move(asker), std::move(done)});
    }
}

void SimRas::decide(RasHandle handle, const TunnelDecision& decision, const Notifier& notifier) {
    const auto notify = [&](std::uint32_t state, std::uint32_t error) {
        if (notifier)
            notifier(handle, state, error);
    };
    if (decision.error != 0) {
        // A refusal ends the dial at once and is reported against Authenticate only when
        // finishDial still found it.
        if (machine_->finishDial(handle, decision))
            notify(rasstate::Authenticate, decision.error);
        return;
    }
    // On acceptance Authenticated is reported now, and one dialStepMs later finishDial brings the
    // connection up.
    if (!machine_->advanceDial(handle, rasstate::Authenticated))
        return;
    QTimer::singleShot(machine_->dialStepMs(), timers_.get(), [this, handle, decision, notifier] {
        const auto error = machine_->finishDial(handle, decision);
        // nullopt means the dial went away during that wait.
        if (!error || !notifier)
            return;
        if (*error == 0)
            notifier(handle, rasstate::Connected, 0);
        else
            notifier(handle, rasstate::Authenticated, *error);
    });
    notify(rasstate::Authenticated, 0);
}

void SimRas::joinFinished() {
    for (auto it = askers_.begin(); it != askers_.end();) {
        // done is set only after the decision is posted, so this join waits at most for the thread
        // to return.
        if (*it->done) {
            it->thread.join();
            it = askers_.erase(it);
        } else {
            ++it;
        }
    }
}

RasStatus SimRas::status(RasHandle handle) const {
    return machine_->connectionStatus(handle);
}

QString SimRas::clientAddress(RasHandle handle) const {
    return machine_->clientAddress(handle);
}

std::optional<RasStatistics> SimRas::statistics(RasHandle handle) const {
    return machine_->statistics(handle);
}

bool SimRas::resetStatistics(RasHandle handle) {
    return machine_->resetStatistics(handle);
}

bool SimRas::hangUp(RasHandle handle) {
    if (!machine_->hangUp(handle))
        return false;
    // Kept so the destructor can release the handle if the zero-delay timer never runs.
    hungUp_.insert(handle);
    QTimer::singleShot(0, timers_.get(), [this, handle] {
        machine_->releaseConnection(handle);
        hungUp_.erase(handle);
    });
    return true;
}

std::vector<RasConnection> SimRas::connections() const {
    return machine_->connections();
}

QString SimRas::errorText(std::uint32_t code) const {
    static const std::map<std::uint32_t, const char*> texts = {
        {600, "An operation is pending."},
        {601, "The port handle is invalid."},
        {602, "The port is already open."},
        {619, "A connection to the remote computer could not be established, so the port used "
              "for this connection was closed."},
        {623, "The system could not find the phone book entry for this connection."},
        {628, "The connection was terminated by the remote computer before it could be "
              "completed."},
        {629, "The connection was closed by the remote computer."},
        {633, "The modem or other connecting device is either already in use or is not "
              "configured properly."},
        {678, "The remote computer did not respond."},
        {691, "Access was denied because the username and/or password was invalid on the "
              "domain."},
        {720, "A connection to the remote computer could not be completed. You might need to "
              "adjust the protocols on this computer."},
        {721, "The remote computer did not respond."},
        {756, "This connection is already being dialed."},
        {769, "The specified destination is not reachable."},
        {800, "Unable to establish the VPN connection. The VPN server may be unreachable."},
        {930, "The authentication server did not respond to authentication requests in a "
              "timely fashion."},
    };
    const auto it = texts.find(code);
    if (it != texts.end())
        return QString::fromLatin1(it->second);
    // A code without a text, such as 650, reads "Remote access error 650."
    return QStringLiteral("Remote access error %1.").arg(code);
}

} // namespace vc
