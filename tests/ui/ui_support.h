#pragma once

#include "client/app/clientcontext.h"
#include "client/platform/sim/simbrowserdata.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

namespace vctest {

// A client on simulated backends (registry, shell, browser data in memory); the
// key of the protected password lives under `storeRoot`.
inline std::unique_ptr<vc::ClientContext> simContext(const QString& storeRoot) {
    auto ctx = std::make_unique<vc::ClientContext>();
    for (QString* backend :
         {&ctx->config.registryBackend, &ctx->config.routeBackend, &ctx->config.rasBackend,
          &ctx->config.icmpBackend, &ctx->config.serviceBackend, &ctx->config.hotkeyBackend,
          &ctx->config.shellBackend, &ctx->config.browserBackend})
        *backend = QStringLiteral("sim");
    ctx->platform = vc::makePlatform(ctx->config);
    ctx->config.storeRoot = storeRoot;
    ctx->secrets = std::make_unique<vc::SecretBox>(storeRoot);
    ctx->app.programdir = QStringLiteral("/nonexistent/");
    const auto noTunnel = [] { return QString(); };
    ctx->dns = std::make_unique<vc::DnsManager>(*ctx->platform->registry, *ctx->platform->routes,
                                                ctx->app, noTunnel);
    ctx->routing = std::make_unique<vc::RouteManager>(*ctx->platform->routes, *ctx->dns,
                                                      ctx->mysession, noTunnel);
    return ctx;
}

// Runs events until `done` holds or `ms` pass.
inline bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Answers every message box that comes up with `answer` and keeps its text.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : m_answer(answer) {
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            texts << box->windowTitle() + QLatin1Char('|') + box->text();
            QAbstractButton* button = box->button(m_answer);
            if (!button)
                button = box->buttons().value(0);
            if (button)
                button->click();
        });
        m_poll.start(20);
    }
    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_poll;
};

} // namespace vctest
