#pragma once

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// run-under-wine gives the private network it made inside its namespace:
// a dummy adapter with an address, a gateway and a fixed MAC.
struct WineNet {
    QString address = QString::fromLocal8Bit(qgetenv("VC_WINE_ADDRESS"));
    QString gateway = QString::fromLocal8Bit(qgetenv("VC_WINE_GATEWAY"));
    QString mac = QString::fromLocal8Bit(qgetenv("VC_WINE_MAC"));
    QString silent = QString::fromLocal8Bit(qgetenv("VC_WINE_SILENT"));
    bool ready() const { return !address.isEmpty() && !gateway.isEmpty(); }
};

#define VC_NEEDS_WINE_NET(net)                                                                     \
    if (!(net).ready())                                                                            \
    GTEST_SKIP() << "needs the private network of tests/windows/run-under-wine"
