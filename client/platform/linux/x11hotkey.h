#pragma once

#include "client/platform/hotkey.h"

#include <QByteArray>
#include <memory>

namespace vc {

// Global keys through passive key grabs on the X11 root window, on a display
// connection of its own. Without a display every call does nothing and
// registerKey fails. Use it from the thread that created it: that thread's
// event loop reads the key presses and runs the handler.
class X11HotKey : public HotKey {
public:
    // An empty name means the display in DISPLAY.
    explicit X11HotKey(const QByteArray& displayName = {});
    ~X11HotKey() override;
    X11HotKey(const X11HotKey&) = delete;
    X11HotKey& operator=(const X11HotKey&) = delete;

    // Whether a display could be opened.
    bool available() const;

    void setHandler(std::function<void(int id)> handler) override;
    // False for an unknown key name, a key another id or another program holds,
    // or no display. Registering an id again first releases its previous key.
    bool registerKey(int id, const QString& keyName) override;
    void unregisterKey(int id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vc
