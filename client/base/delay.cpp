#include "client/base/delay.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>

namespace vc {

namespace {
std::atomic<bool> g_quitting{false};
}

bool applicationQuitting() {
    return g_quitting || QCoreApplication::closingDown() || !QCoreApplication::instance();
}

void delay(int ms) {
    auto* app = QCoreApplication::instance();
    if (!app || applicationQuitting())
        return;
    // A nested loop: QCoreApplication::exit() ends every running loop, so a quit
    // during the wait ends it early; the timer is monotonic.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto quitConn = QObject::connect(app, &QCoreApplication::aboutToQuit, &loop, [&loop] {
        g_quitting = true;
        loop.quit();
    });
    timer.start(ms < 0 ? 0 : ms);
    loop.exec();
    // Only an exit of the application ends the loop before the timer fires.
    if (timer.isActive())
        g_quitting = true;
    QObject::disconnect(quitConn);
}

void markApplicationQuitting() {
    g_quitting = true;
}

} // namespace vc
