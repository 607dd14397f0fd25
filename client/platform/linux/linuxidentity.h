#pragma once

#include "client/platform/identity.h"

namespace vc {

// First IPv4 address of a host name by the system resolver.
HostAddress localHostAddress(const QString& host);

// Whether the program runs with a 64-bit word size.
bool is64BitWindows();

// The system's pretty name followed by " (64)" or " (32)"; only the suffix
// (with its leading space) when the name cannot be read.
QString osProductName(const QString& osReleasePath = QStringLiteral("/etc/os-release"));

// The host name, at most 15 characters.
QString computerName();

// "S-1-22-1-" and the numeric user id: the form under which Unix users appear
// in Windows-style identifiers.
QString currentUserSid();

class LinuxIdentity : public Identity {
public:
    HostAddress hostAddress(const QString& host) const override { return localHostAddress(host); }
    QString computerName() const override { return vc::computerName(); }
    QString userSid() const override { return currentUserSid(); }
    QString osProductName() const override { return vc::osProductName(); }
    bool is64Bit() const override { return is64BitWindows(); }
};

} // namespace vc
