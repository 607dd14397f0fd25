#pragma once

#include "client/platform/hotkey.h"

#include <QtGlobal>
#include <memory>

namespace vc {

// Global keys through RegisterHotKey on a message-only window that a thread of
// its own owns and pumps; key presses reach the handler on the thread that
// made this object (the UI thread), through its event loop.
class WinHotKey : public HotKey {
public:
    WinHotKey();
    ~WinHotKey() override;
    WinHotKey(const WinHotKey&) = delete;
    WinHotKey& operator=(const WinHotKey&) = delete;

    void setHandler(std::function<void(int id)> handler) override;
    // False for an unknown key name or a key another program holds.
    // Registering an id again first releases its previous key.
    bool registerKey(int id, const QString& keyName) override;
    void unregisterKey(int id) override;

    // The message-only window (an HWND), where WM_HOTKEY arrives.
    quintptr nativeWindow() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vc
