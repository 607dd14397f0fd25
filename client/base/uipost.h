#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vc {

// Hands work from worker threads to the thread of a receiver object. Shared by
// the work in flight; once the receiver detaches (in its destructor) further
// posts are dropped, so a late probe never reaches a destroyed window object.
class UiPost {
public:
    explicit UiPost(QObject* receiver) : m_receiver(receiver) {}

    // Runs `fn` later on the receiver's thread; false when it was dropped.
    bool post(std::function<void()> fn);
    void detach();

private:
    std::mutex m_mutex;
    QObject* m_receiver; // not owned; cleared by detach()
};

// Many "something changed" calls from probe threads become one call of `fn`
// on the receiver's thread; a call that arrives while one waits adds nothing.
class CoalescedSignal {
public:
    CoalescedSignal(QObject* receiver, std::function<void()> fn)
        : m_post(std::make_shared<UiPost>(receiver)), m_fn(std::move(fn)) {}

    void notify();
    void detach() { m_post->detach(); }

private:
    std::shared_ptr<UiPost> m_post;
    std::function<void()> m_fn;
    std::atomic<bool> m_waiting{false};
};

} // namespace vc
