#include "client/platform/linux/x11hotkey.h"

#include "client/base/sharedlibrary.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <map>
#include <mutex>
#include <set>
#include <utility>

// Xlib last: its macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace vc {

namespace {

#define VC_XLIB_ENTRIES(X)                                                                         \
    X(XOpenDisplay)                                                                                \
    X(XCloseDisplay)                                                                               \
    X(XSetErrorHandler)                                                                            \
    X(XSync)                                                                                       \
    X(XPending)                                                                                    \
    X(XNextEvent)                                                                                  \
    X(XEventsQueued)                                                                               \
    X(XGrabKey)                                                                                    \
    X(XUngrabKey)                                                                                  \
    X(XKeysymToKeycode)                                                                            \
    X(XGetModifierMapping)                                                                         \
    X(XFreeModifiermap)

struct XlibApi {
#define VC_XLIB_SLOT(name) decltype(&::name) name = nullptr;
    VC_XLIB_ENTRIES(VC_XLIB_SLOT)
#undef VC_XLIB_SLOT
};

// Loaded with the first use of the hot key (Qt's display connection has
// usually brought it into the process already): linked in, it would sit in
// every symbol lookup of the start-up. Null when it or an entry is missing.
const XlibApi* loadXlib() {
    SharedLibrary library("libX11.so.6");
    static XlibApi api{};
#define VC_XLIB_TAKE(name) library.take(api.name, #name);
    VC_XLIB_ENTRIES(VC_XLIB_TAKE)
#undef VC_XLIB_TAKE
    return library.complete() ? &api : nullptr;
}

const XlibApi* xlibApi() {
    static const XlibApi* const api = loadXlib();
    return api;
}

// Only reached once a display has been opened through it.
const XlibApi& xlib() {
    return *xlibApi();
}

struct DisplayCloser {
    void operator()(Display* display) const { xlib().XCloseDisplay(display); }
};

struct ModifierMapFree {
    void operator()(XModifierKeymap* map) const { xlib().XFreeModifiermap(map); }
};

// Xlib's error handler is process-wide and the default one exits, so a grab
// that the server refuses (BadAccess: another client holds the key) is caught
// here while the trap is in scope. Errors of other connections pass on.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : lock_(mutex()), display_(display) {
        current() = {display, false, nullptr};
        current().previous = xlib().XSetErrorHandler(&ErrorTrap::onError);
    }
    ~ErrorTrap() {
        xlib().XSync(display_, False);
        xlib().XSetErrorHandler(current().previous);
        current() = {};
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to answer everything sent so far; true when
    // nothing failed since the last call.
    bool sync() {
        xlib().XSync(display_, False);
        return !std::exchange(current().failed, false);
    }

private:
    struct State {
        Display* display = nullptr;
        bool failed = false;
        XErrorHandler previous = nullptr;
    };
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static State& current() {
        static State s;
        return s;
    }
    static int onError(Display* display, XErrorEvent* event) {
        if (display == current().display) {
            current().failed = true;
            return 0;
        }
        return current().previous ? current().previous(display, event) : 0;
    }

    std::lock_guard<std::mutex> lock_;
    Display* display_;
};

KeySym keysymFor(const QString& keyName) {
    static const std::pair<const char*, KeySym> names[] = {
        {"F6", XK_F6},   {"F7", XK_F7},   {"F8", XK_F8},     {"F9", XK_F9},  {"F10", XK_F10},
        {"F11", XK_F11}, {"F12", XK_F12}, {"Home", XK_Home}, {"End", XK_End}};
    for (const auto& [name, sym] : names)
        if (keyName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return sym;
    return NoSymbol;
}

// The modifier bit a key such as Num_Lock is mapped to, or 0.
unsigned modifierOf(Display* display, KeySym sym) {
    const KeyCode code = xlib().XKeysymToKeycode(display, sym);
    const std::unique_ptr<XModifierKeymap, ModifierMapFree> map(
        xlib().XGetModifierMapping(display));
    if (code == 0 || !map)
        return 0;
    for (int mod = 0; mod < 8; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == code)
                return 1u << mod;
    return 0;
}

} // namespace

struct X11HotKey::Impl {
    QByteArray displayName;
    bool tried = false;
    std::unique_ptr<Display, DisplayCloser> display;
    // Declared after the display so it goes first.
    std::unique_ptr<QSocketNotifier> notifier;
    Window root = 0;
    // A grab matches the exact modifier state, so each key is grabbed once
    // per combination of the lock keys.
    std::set<unsigned> lockStates;
    std::function<void(int)> handler;
    std::map<int, KeyCode> keys;

    Display* dpy() const { return display.get(); }
    bool open();

    void drain() {
        while (xlib().XPending(dpy()) > 0) {
            XEvent event;
            xlib().XNextEvent(dpy(), &event);
            if (event.type != KeyPress)
                continue;
            for (const auto& [id, code] : keys) {
                if (code != event.xkey.keycode)
                    continue;
                // A copy: the handler may replace itself.
                if (const auto h = handler)
                    h(id);
                break;
            }
        }
    }

    // XSync may have read events into Xlib's queue, where the socket notifier
    // does not see them.
    void drainLater() {
        if (xlib().XEventsQueued(dpy(), QueuedAlready) > 0)
            QMetaObject::invokeMethod(
                notifier.get(), [this] { drain(); }, Qt::QueuedConnection);
    }

    bool grab(KeyCode code) {
        ErrorTrap trap(dpy());
        for (const unsigned mods : lockStates)
            xlib().XGrabKey(dpy(), code, mods, root, False, GrabModeAsync, GrabModeAsync);
        const bool granted = trap.sync();
        if (!granted) {
            // Release the combinations that did succeed.
            for (const unsigned mods : lockStates)
                xlib().XUngrabKey(dpy(), code, mods, root);
            trap.sync();
        }
        drainLater();
        return granted;
    }

    void ungrab(KeyCode code) {
        ErrorTrap trap(dpy());
        for (const unsigned mods : lockStates)
            xlib().XUngrabKey(dpy(), code, mods, root);
        trap.sync();
    }
};

X11HotKey::X11HotKey(const QByteArray& displayName) : d(std::make_unique<Impl>()) {
    d->displayName = displayName;
}

// The display is opened with the first use, not at start: opening it takes as
// long as a good part of the login window's first frame, and no key is
// registered before the login.
bool X11HotKey::Impl::open() {
    if (tried)
        return display != nullptr;
    tried = true;
    if (!xlibApi())
        return false;
    display.reset(xlib().XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()));
    if (!display)
        return false;
    root = DefaultRootWindow(dpy());
    const unsigned locks[] = {LockMask, modifierOf(dpy(), XK_Num_Lock),
                              modifierOf(dpy(), XK_Scroll_Lock)};
    lockStates.insert(0);
    for (const unsigned lock : locks) {
        const std::set<unsigned> soFar = lockStates;
        for (const unsigned mods : soFar)
            lockStates.insert(mods | lock);
    }
    notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy()), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [this] { drain(); });
    return true;
}

X11HotKey::~X11HotKey() = default;

bool X11HotKey::available() const {
    return d->open();
}

void X11HotKey::setHandler(std::function<void(int id)> handler) {
    d->handler = std::move(handler);
}

bool X11HotKey::registerKey(int id, const QString& keyName) {
    if (!d->open())
        return false;
    unregisterKey(id);
    const KeySym sym = keysymFor(keyName);
    const KeyCode code = sym == NoSymbol ? 0 : xlib().XKeysymToKeycode(d->dpy(), sym);
    if (code == 0)
        return false;
    for (const auto& [otherId, otherCode] : d->keys)
        if (otherCode == code)
            return false;
    if (!d->grab(code))
        return false;
    d->keys[id] = code;
    return true;
}

void X11HotKey::unregisterKey(int id) {
    const auto it = d->keys.find(id);
    if (it == d->keys.end())
        return;
    d->ungrab(it->second);
    d->keys.erase(it);
    d->drainLater();
}

} // namespace vc
