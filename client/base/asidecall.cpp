#include "client/base/asidecall.h"

#include "client/base/uipost.h"
#include "client/base/workerthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

namespace vc {

void runAside(const std::function<void()>& work) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    const auto post = std::make_shared<UiPost>(&loop);
    std::exception_ptr failure;
    WorkerThread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        post->post([&loop] { loop.quit(); });
    });
    worker.execute();
    // An application quit ends the loop early; the work is bounded, so it is
    // waited for without the loop then.
    loop.exec();
    worker.wait();
    post->detach();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vc
