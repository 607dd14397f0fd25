/*
 * Keeps a simulated table of hot keys. registerKey maps an id to a key name after checking the
 * name against the known keys, the taken list and keys held by other ids. trigger plays a key
 * press by calling the handler for a registered id. One mutex guards the table, the taken list and
 * the handler.
 */
#include "client/platform/sim/simhotkey.h"

#include <QRegularExpression>

namespace vc {

namespace {

// Accepts only F1 to F24, Home and End, in any letter case: "f12" passes, while "F0" and "F25"
// fail.
bool knownKey(const QString& name) {
    static const QRegularExpression functionKey(QStringLiteral("^F([1-9]|1[0-9]|2[0-4])$"),
                                                QRegularExpression::CaseInsensitiveOption);
    return functionKey.match(name).hasMatch() ||
           name.compare(QLatin1String("Home"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("End"), Qt::CaseInsensitive) == 0;
}

} // namespace

void SimHotKey::setTakenKeys(const QStringList& keyNames) {
    std::lock_guard lock(mutex_);
    taken_ = keyNames;
}

std::map<int, QString> SimHotKey::registered() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

bool SimHotKey::trigger(int id) {
    std::function<void(int)> handler;
    {
        std::lock_guard lock(mutex_);
        if (!keys_.count(id))
            return false;
        // The handler is copied so it runs after the lock is released. A handler that registers or
        // triggers keys would otherwise block on the same mutex.
        handler = handler_;
    }
    if (handler)
        handler(id);
    return true;
}

void SimHotKey::setHandler(std::function<void(int id)> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

bool SimHotKey::registerKey(int id, const QString& keyName) {
    std::lock_guard lock(mutex_);
    if (!knownKey(keyName) || taken_.contains(keyName, Qt::CaseInsensitive))
        return false;
    // Registering an id again replaces its key. A key already held by a different id is refused.
    for (const auto& [otherId, name] : keys_)
        if (otherId != id && name.compare(keyName, Qt::CaseInsensitive) == 0)
            return false;
    keys_[id] = keyName;
    return true;
}

void SimHotKey::unregisterKey(int id) {
    std::lock_guard lock(mutex_);
    keys_.erase(id);
}

} // namespace vc
