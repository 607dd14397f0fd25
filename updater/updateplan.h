#pragma once

#include "updater/updatereply.h"

#include <QList>
#include <QString>
#include <variant>

namespace vc {

// One file of an update that passed the checks.
struct PlannedFile {
    QString filename; // as the service named it, for the texts
    QString url;
    QString target; // absolute path inside the program folder
    QString staged; // target + ".tmp"
    QString sha256; // lower-case hex, empty when the service sent none
};

struct PlanRefusal {
    QString reason; // shown after "更新失败: "
};

// The path a service-given name stands for inside `programdir`; empty when the
// name is empty, absolute, holds a ".." part or resolves outside the folder
// (through a link too). Backslashes count as folder separators.
QString targetInside(const QString& programdir, const QString& name);

// Checks every entry before anything is fetched: a name that leaves the program
// folder, a name listed twice, or an address that is not http or https refuses
// the whole update.
std::variant<QList<PlannedFile>, PlanRefusal> planUpdate(const QString& programdir,
                                                         const QList<UpdateEntry>& entries);

} // namespace vc
