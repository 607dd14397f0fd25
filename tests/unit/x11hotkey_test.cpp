/*
 * Tests the X11 global hot key wrapper in two settings. With DISPLAY unset, every call must fail
 * quietly. Against a private Xvfb server started once per suite, a second client connection fakes
 * key presses through XTest and holds competing grabs. The fixture connects both the wrapper and
 * that second client to the server, records each fired id in got, and tests wait for the event
 * loop to deliver presses. ScopedEnv and unique_ptr deleters release the environment change, the
 * display connection and the loaded library.
 */
#include "client/platform/linux/x11hotkey.h"
#include "tests/support/waitfor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // A null value unsets the variable for the scope. had_ and old_ are captured first so the
    // destructor can restore either the old value or its absence.
    ScopedEnv(const char* name, const QByteArray* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // Copying is deleted so two destructors cannot both restore the same variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(X11HotKeyNoDisplay, EveryCallIsASilentNoOp) {
    const ScopedEnv display("DISPLAY", nullptr);
    // Stderr is captured from before construction until after destruction, so output from the
    // constructor, any call or the destructor fails the test.
    testing::internal::CaptureStderr();
    {
        vc::X11HotKey hk;
        EXPECT_FALSE(hk.available());
        bool ran = false;
        hk.setHandler([&ran](int) { ran = true; });
        EXPECT_FALSE(hk.registerKey(1, QStringLiteral("F6")));
        EXPECT_FALSE(hk.registerKey(2, QStringLiteral("nonsense")));
        hk.unregisterKey(1);
        hk.unregisterKey(42);
        // Lets pending events run so a queued handler call would have happened before ran is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ran);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct LibraryCloser {
    void operator()(void* lib) const { dlclose(lib); }
};

// XTest is loaded at run time, so the build needs no XTest headers.
using FakeKeyEvent = int (*)(Display*, unsigned, int, unsigned long);
// The library handle is a function-local static, opened on the first call and closed at exit. A
// null result means the library or the symbol was not found, and callers skip the test on null.
FakeKeyEvent fakeKeyEvent() {
    static const std::unique_ptr<void, LibraryCloser> lib(
        dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL));
    return lib ? reinterpret_cast<FakeKeyEvent>(dlsym(lib.get(), "XTestFakeKeyEvent")) : nullptr;
}

// Set by recordError, which replaces the default Xlib error handler around a single grab and only
// notes that an error arrived.
bool refused = false;
int recordError(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

// Each suite gets a private Xvfb; it picks a free display number itself
// (-displayfd) and listens on a local socket only.
class X11HotKeyTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            whyNot = "Xvfb is not installed";
            return;
        }
        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -displayfd 1 makes Xvfb write the display number it chose to descriptor 1, read here as
        // standard output. -noreset keeps the server running as clients come and go.
        server->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("320x240x24")});
        QDeadlineTimer deadline(20000);
        QByteArray number;
        // Reads until a full line arrives, the 20 second deadline passes or the server exits,
        // polling in 100 ms steps.
        while (!number.endsWith('\n') && !deadline.hasExpired() &&
               server->state() != QProcess::NotRunning) {
            server->waitForReadyRead(100);
            number += server->readAllStandardOutput();
        }
        if (!number.endsWith('\n')) {
            whyNot = "Xvfb did not start";
            server.reset();
            return;
        }
        // For example, an output of "99\n" gives the display name ":99".
        displayName = ':' + number.trimmed();
    }
    static void TearDownTestSuite() {
        if (!server)
            return;
        server->terminate();
        server->waitForFinished(10000);
        server.reset();
    }

    // If the suite could not start a server, every test is skipped with the stored reason instead
    // of failing.
    void SetUp() override {
        if (!server)
            GTEST_SKIP() << whyNot;
        other.reset(XOpenDisplay(displayName.constData()));
        ASSERT_TRUE(other);
        hk = std::make_unique<vc::X11HotKey>(displayName);
        ASSERT_TRUE(hk->available());
        hk->setHandler([this](int id) { got.push_back(id); });
    }

    // Presses and releases a key from another client, as a user would.
    void press(KeySym sym) {
        const auto fake = fakeKeyEvent();
        const unsigned code = XKeysymToKeycode(other.get(), sym);
        ASSERT_NE(code, 0u);
        // Sends a press and then a release. XSync flushes both and waits until the server has
        // processed them.
        fake(other.get(), code, True, 0);
        fake(other.get(), code, False, 0);
        XSync(other.get(), False);
    }

    // XQueryPointer's mask carries the modifier state, including the Lock bit set by Caps Lock.
    unsigned keyboardState() {
        Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(other.get(), DefaultRootWindow(other.get()), &root, &child, &x, &y, &wx, &wy,
                      &mask);
        return mask;
    }

    static inline std::unique_ptr<QProcess> server;
    static inline QByteArray displayName;
    static inline const char* whyNot = "";

    DisplayPtr other;
    std::unique_ptr<vc::X11HotKey> hk;
    std::vector<int> got;
};

TEST_F(X11HotKeyTest, KeyNamesInEitherSpelling) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"F6", true},   {"f9", true},      {"F12", true},  {"HOME", true},
                 {"Home", true}, {"END", true},     {"end", true},  {"F5", false},
                 {"F13", false}, {"Insert", false}, {" F6", false}, {"", false}};
    // Each registration is undone before the next, so id 1 can be reused. The cases expect names
    // to match in any letter case and expect F5, F13, Insert, a leading space and an empty name to
    // be refused.
    for (const auto& c : cases) {
        EXPECT_EQ(hk->registerKey(1, QString::fromLatin1(c.name)), c.ok) << c.name;
        hk->unregisterKey(1);
    }
}

TEST_F(X11HotKeyTest, PressRunsTheHandlerWhateverTheLockKeys) {
    if (!fakeKeyEvent())
        GTEST_SKIP() << "libXtst is not installed";
    ASSERT_TRUE(hk->registerKey(7, QStringLiteral("F6")));
    press(XK_F6);
    ASSERT_TRUE(vctest::waitFor([this] { return got.size() == 1; }));
    EXPECT_EQ(got, std::vector<int>{7});

    press(XK_Caps_Lock);
    press(XK_Num_Lock);
    // Num Lock must map to a modifier other than Lock, or the second F6 press would not test the
    // locked variants.
    ASSERT_NE(keyboardState() & LockMask, 0u);
    ASSERT_NE(keyboardState() & ~LockMask, 0u) << "Num Lock is not a modifier";
    press(XK_F6);
    // The result is kept before both locks are toggled back, so the server's lock state is
    // restored even when the wait fails.
    const bool withLocks = vctest::waitFor([this] { return got.size() == 2; });
    press(XK_Caps_Lock);
    press(XK_Num_Lock);
    EXPECT_TRUE(withLocks);
    EXPECT_EQ(got, (std::vector<int>{7, 7}));
}

TEST_F(X11HotKeyTest, ReleasedAndMovedKeysNoLongerFire) {
    if (!fakeKeyEvent())
        GTEST_SKIP() << "libXtst is not installed";
    ASSERT_TRUE(hk->registerKey(1, QStringLiteral("F7")));
    ASSERT_TRUE(hk->registerKey(2, QStringLiteral("F8")));
    EXPECT_FALSE(hk->registerKey(3, QStringLiteral("f8"))) << "a key serves one id";
    hk->unregisterKey(1);
    // Unregistering an id that was never registered is expected to do nothing.
    hk->unregisterKey(99);
    // Registering id 2 again moves it from F8 to End.
    ASSERT_TRUE(hk->registerKey(2, QStringLiteral("End")));

    // The server delivers in order: once End arrives, F7 and F8 would have.
    press(XK_F7);
    press(XK_F8);
    press(XK_End);
    ASSERT_TRUE(vctest::waitFor([this] { return !got.empty(); }));
    // Only id 2 may appear: F7 was released, and F8 was given up when id 2 moved to End.
    EXPECT_EQ(got, std::vector<int>{2});
}

TEST_F(X11HotKeyTest, KeyHeldByAnotherClientIsRefused) {
    Display* const rival = other.get();
    const Window root = DefaultRootWindow(rival);
    const int f11 = XKeysymToKeycode(rival, XK_F11);
    // The rival grabs plain F11, so the wrapper's grab of the unmodified key fails and it must
    // give back any lock variants it was granted.
    XGrabKey(rival, f11, 0, root, False, GrabModeAsync, GrabModeAsync);
    XSync(rival, False);

    EXPECT_FALSE(hk->registerKey(5, QStringLiteral("F11")));

    // The lock-key variants that were granted have been given back.
    refused = false;
    const XErrorHandler previous = XSetErrorHandler(recordError);
    // If the wrapper still held F11 with Caps Lock, this grab would raise an error and set
    // refused.
    XGrabKey(rival, f11, LockMask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(rival, False);
    XSetErrorHandler(previous);
    EXPECT_FALSE(refused);

    // Once the rival drops all its F11 grabs, the same registration succeeds.
    XUngrabKey(rival, f11, AnyModifier, root);
    XSync(rival, False);
    EXPECT_TRUE(hk->registerKey(5, QStringLiteral("F11")));
}

} // namespace
