#pragma once

#include "client/platform/keystore.h"
#include "client/platform/sim/simmachine.h"

#include <memory>

namespace vc {

// The KeyStore seam on the simulated machine: the key lives as long as the machine.
class SimKeyStore : public KeyStore {
public:
    explicit SimKeyStore(std::shared_ptr<SimMachine> machine) : machine_(std::move(machine)) {}

    QByteArray read(int size) const override {
        const QByteArray key = machine_->secretKey();
        return key.size() == size ? key : QByteArray();
    }
    QByteArray create(const QByteArray& key) override { return machine_->createSecretKey(key); }

private:
    std::shared_ptr<SimMachine> machine_;
};

} // namespace vc
