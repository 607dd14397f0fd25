#pragma once

#include <QString>

namespace vc {

struct HostAddress {
    bool found = false;
    QString address; // dotted IPv4, empty when not found
};

// What the machine tells about itself: its names, the user, the system, and
// what its resolver makes of a host name.
class Identity {
public:
    virtual ~Identity() = default;
    // First IPv4 address of a host name by the system's resolver.
    virtual HostAddress hostAddress(const QString& host) const = 0;
    // The host name, at most 15 characters.
    virtual QString computerName() const = 0;
    // The user's security identifier.
    virtual QString userSid() const = 0;
    // The system's name followed by " (64)" or " (32)".
    virtual QString osProductName() const = 0;
    // Whether the system is a 64-bit one (its registry then has the 32-bit view
    // under Wow6432Node).
    virtual bool is64Bit() const = 0;
};

} // namespace vc
