/*
 * Declares the Registry backed by a SimMachine; it holds only a shared pointer to the machine and
 * hands every operation, the store identity included, to it.
 */
#pragma once

#include "client/platform/registry.h"
#include "client/platform/sim/simmachine.h"

#include <memory>

namespace vc {

// The Registry seam on the simulated machine's in-memory hives.
class SimRegistry : public Registry {
public:
    explicit SimRegistry(std::shared_ptr<SimMachine> machine);

    bool keyExists(Hive hive, const QString& path) const override;
    bool createKey(Hive hive, const QString& path) override;
    std::optional<RegValue> readValue(Hive hive, const QString& path,
                                      const QString& name) const override;
    bool writeValue(Hive hive, const QString& path, const QString& name,
                    const RegValue& value) override;
    bool deleteValue(Hive hive, const QString& path, const QString& name) override;
    QStringList valueNames(Hive hive, const QString& path) const override;
    // Reports the machine's identity rather than one of its own, so it names the machine this
    // registry shares with the other seams.
    QString storeIdentity() const override { return machine_->identity(); }

private:
    std::shared_ptr<SimMachine> machine_;
};

} // namespace vc
