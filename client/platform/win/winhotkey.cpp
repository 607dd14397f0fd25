/*
 * Runs a message-only window on a thread of its own to receive global hot keys. The constructor
 * starts the thread and waits until the window exists; registerKey and unregisterKey hand their
 * work to that thread with SendMessage, since a hot key belongs to the thread that owns its
 * window. Each WM_HOTKEY is queued to the UI thread through a QObject, where the current handler,
 * copied under the mutex, runs. Destruction closes the window, which ends the message loop, then
 * joins the thread.
 */
#include "client/platform/win/winhotkey.h"

#include "client/platform/win/winhandle.h"

#include <QMetaObject>
#include <QObject>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace vc {

namespace {

constexpr UINT kRegister = WM_APP + 1;   // wParam id, lParam virtual key; returns TRUE on success
constexpr UINT kUnregister = WM_APP + 2; // wParam id
constexpr wchar_t kClassName[] = L"vcwin.hotkey";

// Matches a key name regardless of case; names outside the table give 0, which registerKey treats
// as unknown.
UINT virtualKeyFor(const QString& keyName) {
    static const std::pair<const char*, UINT> names[] = {
        {"F6", VK_F6},   {"F7", VK_F7},   {"F8", VK_F8},     {"F9", VK_F9},  {"F10", VK_F10},
        {"F11", VK_F11}, {"F12", VK_F12}, {"HOME", VK_HOME}, {"END", VK_END}};
    for (const auto& [name, vk] : names) {
        if (keyName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return vk;
    }
    return 0;
}

} // namespace

struct WinHotKey::Impl {
    QObject context; // lives on the UI thread; key presses are queued to it
    std::mutex mutex;
    std::function<void(int)> handler;
    HWND window = nullptr;
    std::thread thread;

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // User data is null until run stores the pointer, which is why WM_HOTKEY checks it before
        // use.
        auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        switch (message) {
        case kRegister: {
            const int id = static_cast<int>(wParam);
            // Releasing the id first lets one id move to a new key; no modifier keys are
            // requested.
            UnregisterHotKey(hwnd, id);
            return RegisterHotKey(hwnd, id, 0, static_cast<UINT>(lParam)) ? TRUE : FALSE;
        }
        case kUnregister:
            UnregisterHotKey(hwnd, static_cast<int>(wParam));
            return 0;
        case WM_HOTKEY:
            if (self)
                self->pressed(static_cast<int>(wParam));
            return 0;
        case WM_DESTROY:
            // WM_CLOSE's default handling destroys the window, and this quit message then ends the
            // GetMessage loop in run so the thread can finish.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    }

    void pressed(int id) {
        QMetaObject::invokeMethod(
            &context,
            [this, id] {
                // The handler is copied under the lock and called outside it, so a handler may
                // call setHandler without blocking on the mutex.
                std::function<void(int)> h;
                {
                    std::lock_guard lock(mutex);
                    h = handler;
                }
                if (h)
                    h(id);
            },
            Qt::QueuedConnection);
    }

    void run(std::promise<HWND>& ready) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Impl::windowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc); // fails harmlessly when a second object registered it
        // HWND_MESSAGE makes a message-only window: it is never shown and only receives messages.
        HWND hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    instance, nullptr);
        if (hwnd)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The promise is set whether or not the window exists, so the constructor never waits
        // forever; a null window makes every later registerKey fail.
        ready.set_value(hwnd);
        if (!hwnd)
            return;
        MSG msg;
        // GetMessage returns 0 on WM_QUIT and -1 on error; both end the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
};

WinHotKey::WinHotKey() : d(std::make_unique<Impl>()) {
    std::promise<HWND> ready;
    auto window = ready.get_future();
    // The promise lives on the constructor's stack; capturing it by reference holds because
    // window.get() below waits until run has set it.
    d->thread = std::thread([this, &ready] { d->run(ready); });
    d->window = window.get();
}

WinHotKey::~WinHotKey() {
    // The window's own thread releases the keys as the window goes.
    if (d->window)
        SendMessageW(d->window, WM_CLOSE, 0, 0);
    // When no window was made, run has already returned, so the join does not block.
    d->thread.join();
}

void WinHotKey::setHandler(std::function<void(int id)> handler) {
    std::lock_guard lock(d->mutex);
    d->handler = std::move(handler);
}

bool WinHotKey::registerKey(int id, const QString& keyName) {
    const UINT vk = virtualKeyFor(keyName);
    if (!d->window || vk == 0)
        return false;
    // SendMessage waits until the window's thread has called RegisterHotKey and returns that
    // call's result.
    return SendMessageW(d->window, kRegister, static_cast<WPARAM>(id), static_cast<LPARAM>(vk)) ==
           TRUE;
}

void WinHotKey::unregisterKey(int id) {
    if (d->window)
        SendMessageW(d->window, kUnregister, static_cast<WPARAM>(id), 0);
}

quintptr WinHotKey::nativeWindow() const {
    return reinterpret_cast<quintptr>(d->window);
}

} // namespace vc
