#pragma once

#include "client/platform/identity.h"
#include "client/platform/registry.h"

#include <QString>

namespace vc::win {

// The machine identifiers registration reports, as Windows gives them.

// The NetBIOS name (at most 15 characters); empty when unreadable.
QString computerName();
// The SID of the current thread's token user (the process token when the
// thread has none), "S-1-5-21-..."; empty when the token cannot be read.
QString currentUserSid();
// True on a 64-bit Windows: a 64-bit process, or a 32-bit one under WOW64 on
// an x64 or Itanium processor.
bool is64BitWindows();
// "ProductName" of the running Windows followed by " (64)" or " (32)"; only the
// suffix when the name cannot be read.
QString productName(const Registry& registry);
// The gateway adapter's MAC is the shared gatewayAdapterMac (platform/gatewaymac.h)
// over IpHelperRouteTable.

} // namespace vc::win

namespace vc {

// The Identity seam on Windows: the functions above, and the resolver through
// GetAddrInfoW (IPv4 only).
class WinIdentity : public Identity {
public:
    HostAddress hostAddress(const QString& host) const override;
    QString computerName() const override { return win::computerName(); }
    QString userSid() const override { return win::currentUserSid(); }
    QString osProductName() const override;
    bool is64Bit() const override { return win::is64BitWindows(); }
};

} // namespace vc
