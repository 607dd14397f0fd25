#pragma once

#include "emulator/httpserver.h"
#include "emulator/scenario.h"

#include <QList>
#include <QString>

namespace vcemu {

// Applies the fault set for `path` to a reply: a rule for this role wins over one
// for every role, and a rule with a count uses one of its times. Returns the
// fault as recorded, empty when none applied.
QString injectFault(QList<FaultRule>& rules, const QString& role, const QString& path,
                    HttpResponse& resp);

} // namespace vcemu
