#pragma once

#include <QString>
#include <functional>

namespace vc {

// A global key without modifiers. Key names are the ones the settings offer:
// "F6".."F12", "HOME", "END", in any case.
class HotKey {
public:
    virtual ~HotKey() = default;
    // The handler runs on the UI thread.
    virtual void setHandler(std::function<void(int id)> handler) = 0;
    virtual bool registerKey(int id, const QString& keyName) = 0;
    virtual void unregisterKey(int id) = 0;
};

} // namespace vc
