#include "tests/support/netnslab.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Before anything else, and above all before any netlink socket: the process
// leaves the host's network for a namespace of its own. Where that is not
// permitted every test skips.
int main(int argc, char** argv) {
    netnslab::NamespaceState& ns = netnslab::namespaceState();
    ns.entered = netnslab::enterPrivateNetworkNamespace(&ns.why);
    // The probes' waits run the event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
