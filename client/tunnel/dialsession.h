#pragma once

#include "client/platform/ras.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace vc {

// The values of the current connection attempt; every connect overwrites them.
struct DialSession {
    QString dialentryname; // "mmddhnszz" of the attempt
    QString uniqueid;      // sent with every session report
    QString serverip;      // as decoded from the catalogue
    RasHandle connhandle = 0;
    bool ownaccountdial = false; // the tunnel uses the account's own password
    QDateTime connectstart;
    int dialrow = -1; // row of `vt1` the attempt started from
    // The dial's state number: progress notifications and every status read set it.
    std::uint32_t dialstate = rasErrorInvalidHandle;
};

} // namespace vc
