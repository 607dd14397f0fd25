#pragma once

#include "client/platform/hotkey.h"

#include <QStringList>
#include <map>
#include <mutex>

namespace vc {

// Records key registrations; trigger() stands in for the key press.
class SimHotKey : public HotKey {
public:
    // Keys another program holds: registering them fails.
    void setTakenKeys(const QStringList& keyNames);
    // Registered keys by id.
    std::map<int, QString> registered() const;
    // Runs the handler as a key press would; false when the id is not registered.
    bool trigger(int id);

    void setHandler(std::function<void(int id)> handler) override;
    bool registerKey(int id, const QString& keyName) override;
    void unregisterKey(int id) override;

private:
    mutable std::mutex mutex_;
    std::function<void(int)> handler_;
    std::map<int, QString> keys_;
    QStringList taken_;
};

} // namespace vc
