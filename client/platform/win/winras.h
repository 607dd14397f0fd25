#pragma once

#include "client/platform/ras.h"

#include <memory>

namespace vc {

// Remote access through rasapi32, loaded at run time: without it every call
// fails (a dial with the library's load error). Dial parameters stay in this
// process's memory and go with the dial; they are never saved to the system.
// Make it on the UI thread: dial notifications are delivered there.
class WinRas : public Ras {
public:
    WinRas();
    ~WinRas() override;
    WinRas(const WinRas&) = delete;
    WinRas& operator=(const WinRas&) = delete;

    // Whether rasapi32 and every function used could be found.
    bool available() const;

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
    bool hangUp(RasHandle handle) override;
    std::vector<RasConnection> connections() const override;
    QString errorText(std::uint32_t code) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vc
