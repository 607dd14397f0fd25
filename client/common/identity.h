#pragma once

#include <QString>

namespace vc {

class RouteTable;

struct HostAddress {
    bool found = false;
    QString address; // dotted IPv4, empty when not found
};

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

// MAC ("00-1A-2B-3C-4D-5E") of the adapter whose first gateway is the next hop
// of the first route; empty when none matches or the table cannot be read.
QString gatewayAdapterMac(const RouteTable& table);

} // namespace vc
