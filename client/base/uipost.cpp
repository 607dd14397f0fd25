#include "client/base/uipost.h"

#include <QMetaObject>

namespace vc {

bool UiPost::post(std::function<void()> fn) {
    std::lock_guard lock(m_mutex);
    if (!m_receiver)
        return false;
    // A queued call to a receiver dies with it, so only the detach race needs the lock.
    return QMetaObject::invokeMethod(m_receiver, std::move(fn), Qt::QueuedConnection);
}

void UiPost::detach() {
    std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

void CoalescedSignal::notify() {
    if (m_waiting.exchange(true))
        return;
    if (!m_post->post([this] {
            m_waiting = false;
            m_fn();
        }))
        m_waiting = false;
}

} // namespace vc
