/*
 * Forwards each Registry call unchanged to the shared simulated machine, so every seam built on
 * one SimMachine reads and changes the same hives.
 */
#include "client/platform/sim/simregistry.h"

namespace vc {

// Takes shared ownership of the machine, which stays alive at least as long as this registry.
SimRegistry::SimRegistry(std::shared_ptr<SimMachine> machine) : machine_(std::move(machine)) {}

// No state is kept here; every result, failures included, is whatever the machine returns.
bool SimRegistry::keyExists(Hive hive, const QString& path) const {
    return machine_->keyExists(hive, path);
}

bool SimRegistry::createKey(Hive hive, const QString& path) {
    return machine_->createKey(hive, path);
}

std::optional<RegValue> SimRegistry::readValue(Hive hive, const QString& path,
                                               const QString& name) const {
    return machine_->readValue(hive, path, name);
}

bool SimRegistry::writeValue(Hive hive, const QString& path, const QString& name,
                             const RegValue& value) {
    return machine_->writeValue(hive, path, name, value);
}

bool SimRegistry::deleteValue(Hive hive, const QString& path, const QString& name) {
    return machine_->deleteValue(hive, path, name);
}

QStringList SimRegistry::valueNames(Hive hive, const QString& path) const {
    return machine_->valueNames(hive, path);
}

} // namespace vc
