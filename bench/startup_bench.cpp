// Start-up figures of vcwin against the demo scenario, on an X server (an Xvfb
// of the benchmark's own): from starting the process to the login window's
// controls actually drawn on the screen, and to the banner page's first paint,
// read from the screen's pixels; a plain Qt dialog of the same size measured
// the same way; the login click to the main window shown (the client presses
// its own login button, VCWIN_TIMING=login); and the memory of the client's
// process tree (its web engine processes included) at the login window and in
// the main window, next to an empty dialog with one web view.
//
//   startup_bench [runs] [scenario.json]   (default: 5 runs)
//   startup_bench --webview-dialog URL     (the one-view dialog, run by the benchmark)
//
// The plain dialog is bench_plain_dialog beside it, a program of Qt Widgets only.

#include "bench/benchstats.h"
#include "client/common/secretbox.h"
#include "client/login/rememberedvalues.h"
#include "client/platform/linux/filekeystore.h"
#include "client/platform/linux/fileregistry.h"
#include "client/widgets/webengineenv.h"
#include "emulator/emulator.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEngineView>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kWidth = 400; // the login window's fixed size
constexpr int kHeight = 320;
constexpr int kPollMs = 3;
// Memory is read this long after the window in question is up, once the pages
// have had time to load.
constexpr int kSettleMs = 4000;
// The login window's panel colour, which the banner shows until its page paints.
constexpr unsigned long kPanel = 0x353b4a;

// What the client's memory is measured against, run as a child of its own.
int webViewDialog(int argc, char** argv, const QString& url) {
    vc::prepareWebEngineEnvironment();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setFixedSize(kWidth, kHeight);
    auto* view = new QWebEngineView(&dialog);
    view->setGeometry(0, 0, kWidth, kHeight);
    view->setUrl(QUrl(url));
    dialog.show();
    return app.exec();
}

int ignoreXErrors(Display*, XErrorEvent*) {
    return 0; // a window that goes away while it is read is no failure
}

// An Xvfb of our own on a free display number.
class XServer {
public:
    ~XServer() {
        if (m_dpy)
            XCloseDisplay(m_dpy);
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            m_proc.waitForFinished(5000);
        }
    }
    bool start(QString* why) {
        for (int n = 90; n < 200; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_proc.setProgram(QStringLiteral("Xvfb"));
            m_proc.setArguments({m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                                 QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                 QStringLiteral("tcp"), QStringLiteral("-br")});
            m_proc.setStandardErrorFile(QProcess::nullDevice());
            m_proc.start();
            if (!m_proc.waitForStarted(5000)) {
                *why = QStringLiteral("cannot start Xvfb");
                return false;
            }
            XSetErrorHandler(ignoreXErrors);
            for (int i = 0; i < 100 && !m_dpy; ++i) {
                QThread::msleep(50);
                m_dpy = XOpenDisplay(m_display.toLatin1().constData());
            }
            if (m_dpy)
                return true;
            *why = QStringLiteral("Xvfb did not come up");
            return false;
        }
        *why = QStringLiteral("no free display number");
        return false;
    }
    QString display() const { return m_display; }
    Display* dpy() const { return m_dpy; }

private:
    QProcess m_proc;
    QString m_display;
    Display* m_dpy = nullptr;
};

// Reads a client's top-level window of the login window's size off the screen.
class ScreenWatch {
public:
    explicit ScreenWatch(Display* dpy)
        : m_dpy(dpy), m_pidAtom(XInternAtom(dpy, "_NET_WM_PID", False)) {}

    // The viewable window of that size whose _NET_WM_PID is `pid`; 0 when none.
    Window find(qint64 pid) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(m_dpy, children[i], &a) || a.map_state != IsViewable ||
                a.width != kWidth || a.height != kHeight)
                continue;
            if (windowPid(children[i]) == pid)
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }

    struct Look {
        int controlColours = 0;     // distinct colours where the controls sit
        double bannerPanel = 0;     // share of the banner strip in the panel colour
        double bannerUnpainted = 0; // share of the banner strip still black
    };

    std::optional<Look> look(Window w) {
        XImage* image = XGetImage(m_dpy, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        Look look;
        std::unordered_set<unsigned long> colours;
        for (int y = 106; y < 276 && colours.size() < 64; ++y)
            for (int x = 10; x < 390; ++x)
                colours.insert(XGetPixel(image, x, y) & 0xffffff);
        look.controlColours = int(colours.size());
        int panel = 0, black = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned long p = XGetPixel(image, x, y) & 0xffffff;
                panel += p == kPanel;
                black += p == 0;
            }
        look.bannerPanel = double(panel) / (100.0 * kWidth);
        look.bannerUnpainted = double(black) / (100.0 * kWidth);
        XDestroyImage(image);
        return look;
    }

private:
    qint64 windowPid(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(m_dpy, w, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && items == 1 && format == 32)
            pid = qint64(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display* m_dpy;
    Atom m_pidAtom;
};

// A process and everything it started, by /proc.
std::vector<qint64> processTree(qint64 root) {
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1)
            children.emplace(rest[1].toLongLong(), pid);
    }
    std::vector<qint64> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [from, to] = children.equal_range(tree[i]);
        for (auto it = from; it != to; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

struct Memory {
    double privateMb = 0; // pages no other process maps
    double pssMb = 0;     // proportional share: shared pages split among their users
};

Memory treeMemory(qint64 root) {
    Memory m;
    for (qint64 pid : processTree(root)) {
        QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2)
                continue;
            const double kb = parts[1].toDouble();
            if (parts[0] == "Pss:")
                m.pssMb += kb / 1024;
            else if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:")
                m.privateMb += kb / 1024;
        }
    }
    return m;
}

void endTree(QProcess& proc) {
    const std::vector<qint64> tree = processTree(proc.processId());
    proc.terminate();
    if (!proc.waitForFinished(5000)) {
        proc.kill();
        proc.waitForFinished(5000);
    }
    // Web engine helpers that outlive their parent (ours only, by id).
    for (std::size_t i = 1; i < tree.size(); ++i)
        ::kill(pid_t(tree[i]), SIGKILL);
}

void waitMs(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QThread::msleep(20);
}

struct Shown {
    qint64 controls = -1; // ms from start to the controls drawn
    qint64 banner = -1;   // ms from start to the banner page painted
    Memory memory;
};

// What a run waits for on the screen before it reads the memory.
enum class Until { Window, Controls, Banner };

// Starts a program and watches its window on the screen.
std::optional<Shown> watchWindow(ScreenWatch& screen, const QString& program,
                                 const QStringList& args, const QProcessEnvironment& env,
                                 Until until, bool memory) {
    const bool banner = until == Until::Banner;
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setStandardOutputFile(QProcess::nullDevice());
    proc.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    proc.start(program, args);
    if (!proc.waitForStarted(10000))
        return std::nullopt;
    Shown shown;
    Window window = 0;
    while (clock.elapsed() < 60000 && proc.state() == QProcess::Running) {
        if (!window)
            window = screen.find(proc.processId());
        if (window) {
            const auto look = screen.look(window);
            // The window is made again when the web view's GL surface joins it.
            if (!look)
                window = 0;
            if (look) {
                // Text and frames bring many shades; a bare background brings one.
                if (shown.controls < 0 && (until == Until::Window || look->controlColours >= 8))
                    shown.controls = clock.elapsed();
                if (shown.controls >= 0 && banner && look->bannerPanel < 0.5 &&
                    look->bannerUnpainted < 0.5)
                    shown.banner = clock.elapsed();
            }
        }
        if (shown.controls >= 0 && (!banner || shown.banner >= 0))
            break;
        QThread::msleep(kPollMs);
    }
    if (shown.controls >= 0 && memory) {
        waitMs(kSettleMs);
        shown.memory = treeMemory(proc.processId());
    }
    endTree(proc);
    if (shown.controls < 0 || (banner && shown.banner < 0))
        return std::nullopt;
    return shown;
}

// With VCWIN_TIMING=login the client presses its login button once the banner
// is on its way and says when the main window is shown.
std::optional<std::pair<qint64, Memory>> loginToMain(const QString& program,
                                                     const QProcessEnvironment& env) {
    QProcess proc;
    QProcessEnvironment e = env;
    e.insert(QStringLiteral("VCWIN_TIMING"), QStringLiteral("login"));
    proc.setProcessEnvironment(e);
    proc.setStandardErrorFile(QProcess::nullDevice());
    proc.start(program, {});
    if (!proc.waitForStarted(10000))
        return std::nullopt;
    qint64 toMain = -1;
    QElapsedTimer budget;
    budget.start();
    while (toMain < 0 && budget.elapsed() < 60000) {
        if (!proc.canReadLine() && !proc.waitForReadyRead(1000)) {
            if (proc.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (proc.canReadLine()) {
            const QList<QByteArray> parts = proc.readLine().trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "vcwin-timing" && parts[1] == "main-shown")
                toMain = parts[2].toLongLong();
        }
    }
    Memory memory;
    if (toMain >= 0) {
        waitMs(kSettleMs);
        memory = treeMemory(proc.processId());
    }
    endTree(proc);
    if (toMain < 0)
        return std::nullopt;
    return std::make_pair(toMain, memory);
}

QString findScenario(const QStringList& args) {
    if (args.size() > 2)
        return args[2];
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 5; ++up) {
        const QString candidate = dir.filePath(QStringLiteral("emulator/demo.json"));
        if (QFileInfo::exists(candidate))
            return candidate;
        if (!dir.cdUp())
            break;
    }
    return {};
}

bool writeConfig(const QString& path, const vcemu::Emulator& emu, const QString& store) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString text =
        QStringLiteral("[hosts]\nseed = %1\nbackupseed = %2\npassword = %3\n"
                       "accountsite = %1\ngame = %4\nupdate = %5\n"
                       "[platform]\nregistry = linux\nshell = sim\n"
                       "storeroot = %6\n")
            .arg(emu.authority(QStringLiteral("seed")), emu.authority(QStringLiteral("backupseed")),
                 emu.authority(QStringLiteral("password")), emu.authority(QStringLiteral("game")),
                 emu.authority(QStringLiteral("update")), store);
    return file.write(text.toUtf8()) > 0;
}

void printMemory(const char* what, const std::vector<Memory>& runs) {
    std::vector<double> priv, pss;
    for (const Memory& m : runs) {
        priv.push_back(m.privateMb);
        pss.push_back(m.pssMb);
    }
    std::printf("memory %s: private %s, PSS %s\n", what, benchstats::text(priv, "MB").c_str(),
                benchstats::text(pss, "MB").c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--webview-dialog")
        return webViewDialog(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("vcwin");
    const QString scenario = findScenario(args);
    if (!QFileInfo(program).isExecutable() || scenario.isEmpty()) {
        std::fprintf(stderr, "startup_bench: needs vcwin beside it and emulator/demo.json\n");
        return 2;
    }

    vcemu::Emulator emu;
    QString error;
    if (!emu.loadScenarioFile(scenario, &error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 2;
    }
    emu.useEphemeralPorts();
    if (!emu.start(&error)) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(error));
        return 2;
    }

    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store"));
    const QString conf = dir.filePath(QStringLiteral("vcwin.conf"));
    if (!writeConfig(conf, emu, store)) {
        std::fprintf(stderr, "startup_bench: cannot write %s\n", qPrintable(conf));
        return 2;
    }
    {
        vc::FileRegistry registry(store);
        vc::FileKeyStore keys(store);
        vc::SecretBox secrets(keys);
        vc::RememberedStore(registry, secrets)
            .saveAtLogin({true, true, 0, QStringLiteral("demo"), QStringLiteral("demo1234")});
    }

    XServer x;
    if (!x.start(&error)) {
        std::printf("startup: skipped (%s)\n", qPrintable(error));
        return 0;
    }
    ScreenWatch screen(x.dpy());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VCWIN_CONF"), conf);
    env.remove(QStringLiteral("VCWIN_TIMING"));
    const QString self = QCoreApplication::applicationFilePath();
    const QString plainDialog =
        QDir(QCoreApplication::applicationDirPath()).filePath("bench_plain_dialog");
    const QString bannerUrl =
        emu.url(QStringLiteral("web"), QStringLiteral("/api/pc/vcnetclient2112/top.htm"));

    std::vector<double> controls, banner, plain, plainGl, toMain, ratios;
    std::vector<Memory> atLogin, inMain, oneView;
    for (int i = 0; i < runs; ++i) {
        // Taken in turns, so a busy moment of the machine falls on both.
        const auto login = watchWindow(screen, program, {}, env, Until::Banner, true);
        const auto dialog = watchWindow(screen, plainDialog, {}, env, Until::Controls, false);
        const auto glDialog = watchWindow(screen, plainDialog, {QStringLiteral("--shared-gl")}, env,
                                          Until::Controls, false);
        const auto view = watchWindow(screen, self, {QStringLiteral("--webview-dialog"), bannerUrl},
                                      env, Until::Window, true);
        const auto main = loginToMain(program, env);
        if (!login || !dialog || !glDialog || !view || !main) {
            std::fprintf(stderr, "startup_bench: run %d gave no figures\n", i + 1);
            return 1;
        }
        controls.push_back(double(login->controls));
        banner.push_back(double(login->banner));
        plain.push_back(double(dialog->controls));
        plainGl.push_back(double(glDialog->controls));
        ratios.push_back(double(login->controls) / double(std::max<qint64>(dialog->controls, 1)));
        toMain.push_back(double(main->first));
        atLogin.push_back(login->memory);
        inMain.push_back(main->second);
        oneView.push_back(view->memory);
    }
    const auto c = benchstats::summarize(controls);
    const auto p = benchstats::summarize(plain);
    std::printf("start to login window's controls drawn (Xvfb): %s\n",
                benchstats::text(c, "ms").c_str());
    std::printf("start to a plain Qt dialog of the same size drawn: %s\n",
                benchstats::text(p, "ms").c_str());
    std::printf("login controls / plain dialog: %.2f (ratio of medians; per run %s; goal <= 1.2)\n",
                c.median / std::max(p.median, 1.0), benchstats::text(ratios, "", 2).c_str());
    std::printf("start to the same dialog with the web engine's shared GL contexts: %s\n",
                benchstats::text(plainGl, "ms").c_str());
    std::printf("start to login banner's first paint: %s\n",
                benchstats::text(banner, "ms").c_str());
    std::printf("login click to main window shown: %s\n", benchstats::text(toMain, "ms").c_str());
    printMemory("at the login window (process tree)", atLogin);
    printMemory("in the main window (process tree)", inMain);
    printMemory("of an empty dialog with one web view (process tree)", oneView);
    emu.stop();
    return 0;
}
