#pragma once

#include "client/platform/identity.h"

namespace vc {

// The simulated machine's identifiers: fixed values, and a resolver that knows
// dotted addresses and "localhost" only, so nothing is ever asked of the network.
class SimIdentity : public Identity {
public:
    static constexpr const char* kComputerName = "SIM-MACHINE";
    static constexpr const char* kUserSid = "S-1-5-21-1004336348-1177238915-682003330-1001";
    static constexpr const char* kOsProductName = "Simulated Windows (64)";

    HostAddress hostAddress(const QString& host) const override;
    QString computerName() const override { return QString::fromLatin1(kComputerName); }
    QString userSid() const override { return QString::fromLatin1(kUserSid); }
    QString osProductName() const override { return QString::fromLatin1(kOsProductName); }
    bool is64Bit() const override { return true; }
};

} // namespace vc
