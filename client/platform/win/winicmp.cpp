/*
 * Sends ICMP echo requests through the Windows ICMP helper, either as one blocking call in
 * WinIcmp::echo or as many overlapping ones through WinIcmpMux. In the mux, submit queues a
 * request for the resolver thread, which looks up the address and moves it to ready; the wait
 * thread starts due requests while a wait slot is free, waits on their events, and collect reads
 * each reply and calls its done callback on that thread. Requests never signalled are reported
 * timed out and parked in abandoned; count covers every request not yet finished.
 */
#include "client/platform/win/winicmp.h"

#include "client/platform/addresstext.h"
#include "client/platform/win/winhandle.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// After the socket headers, which it needs.
#include <iphlpapi.h>
// After IP Helper, whose types it uses.
#include <icmpapi.h>

#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace vc {

namespace {

using Clock = std::chrono::steady_clock;

struct IcmpTraits {
    using Handle = HANDLE;
    // ICMP handles report failure as INVALID_HANDLE_VALUE, so that is the empty value; null is
    // also treated as empty.
    static Handle empty() { return INVALID_HANDLE_VALUE; }
    static bool valid(Handle h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(Handle h) { IcmpCloseHandle(h); }
};
using UniqueIcmp = win::UniqueHandle<IcmpTraits>;

// The socket library for the time of one resolution.
class WsaSession {
public:
    WsaSession() {
        WSADATA data{};
        // Each resolution starts and ends its own socket session; a failed start is remembered so
        // the destructor cleans up only after a success.
        ok_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WsaSession() {
        if (ok_)
            WSACleanup();
    }
    WsaSession(const WsaSession&) = delete;
    WsaSession& operator=(const WsaSession&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

struct AddrInfoFree {
    void operator()(ADDRINFOW* list) const { FreeAddrInfoW(list); }
};

// The first IPv4 address of a host (a dotted quad or a name), network order.
std::optional<std::uint32_t> resolve(const QString& host, QString* error) {
    if (host.isEmpty()) {
        *error = QStringLiteral("no host");
        return std::nullopt;
    }
    const WsaSession wsa;
    if (!wsa.ok()) {
        *error = QStringLiteral("socket library unavailable");
        return std::nullopt;
    }
    ADDRINFOW hints{};
    hints.ai_family = AF_INET;
    ADDRINFOW* raw = nullptr;
    // Any nonzero code or an empty list becomes one "cannot resolve" error; the code itself is not
    // kept.
    if (GetAddrInfoW(win::wide(host).c_str(), nullptr, &hints, &raw) != 0 || !raw) {
        *error = QStringLiteral("cannot resolve %1").arg(host);
        return std::nullopt;
    }
    const std::unique_ptr<ADDRINFOW, AddrInfoFree> list(raw);
    for (const ADDRINFOW* ai = list.get(); ai; ai = ai->ai_next) {
        // Entries of another family or too short to hold a sockaddr_in are skipped; the first
        // fitting one wins.
        if (ai->ai_family != AF_INET || !ai->ai_addr || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        sockaddr_in sin{};
        std::memcpy(&sin, ai->ai_addr, sizeof sin);
        // s_addr stays in network order, the form the ICMP send calls take.
        return sin.sin_addr.s_addr;
    }
    *error = QStringLiteral("no IPv4 address for %1").arg(host);
    return std::nullopt;
}

// Room for one reply with the payload echoed back, plus the status block the
// asynchronous form keeps there.
std::vector<std::byte> replyBuffer(int payloadSize) {
    // For a 32-byte payload on a 64-bit build this is sizeof(ICMP_ECHO_REPLY) + 32 + 8 + 16 + 64
    // bytes.
    return std::vector<std::byte>(sizeof(ICMP_ECHO_REPLY) + static_cast<size_t>(payloadSize) + 8 +
                                  2 * sizeof(void*) + 64);
}

int clampPayload(int size) {
    // Negative sizes become 0 and large ones 65500, which keeps the later WORD cast from wrapping.
    return std::clamp(size, 0, 65500);
}

// count comes from IcmpSendEcho or IcmpParseReplies: zero means no reply, and the last error then
// tells a time-out from other failures; otherwise only the first reply's status is read.
void readReply(const std::vector<std::byte>& buffer, DWORD count, EchoReply& reply) {
    if (count == 0) {
        const DWORD code = GetLastError();
        if (code == IP_REQ_TIMED_OUT)
            reply.failure(EchoStatus::TimedOut, QString(kEchoTimedOut));
        else
            reply.failure(EchoStatus::Failed, QStringLiteral("echo failed: %1").arg(code));
        return;
    }
    ICMP_ECHO_REPLY first{};
    std::memcpy(&first, buffer.data(), sizeof first);
    if (first.Status == IP_SUCCESS) {
        reply.success(first.RoundTripTime);
    } else if (first.Status == IP_REQ_TIMED_OUT) {
        reply.failure(EchoStatus::TimedOut, QString(kEchoTimedOut));
    } else {
        // Host and network unreachable map to Unreachable; every other status is a plain failure
        // carrying its number.
        const bool noWay =
            first.Status == IP_DEST_HOST_UNREACHABLE || first.Status == IP_DEST_NET_UNREACHABLE;
        reply.failure(noWay ? EchoStatus::Unreachable : EchoStatus::Failed,
                      QStringLiteral("echo status %1").arg(first.Status));
    }
}

UniqueIcmp openIcmp(EchoReply& reply) {
    UniqueIcmp icmp(IcmpCreateFile());
    // A failed open writes its reason into reply; callers only test the returned handle.
    if (!icmp)
        reply.failure(EchoStatus::NoFacility,
                      kNoIcmpFacility + win::systemErrorText(GetLastError()));
    return icmp;
}

} // namespace

EchoReply WinIcmp::echo(const QString& host, int payloadSize, int ttl, int timeoutMs) {
    EchoReply reply;
    // resolve writes its error straight into reply.error; only the status is set here.
    const auto address = resolve(host, &reply.error);
    if (!address) {
        reply.status = EchoStatus::Unresolved;
        return reply;
    }
    // Set before the handle is opened, so later failures still carry the resolved address.
    reply.address = dottedText(*address);
    const UniqueIcmp icmp = openIcmp(reply);
    if (!icmp)
        return reply;
    const int size = clampPayload(payloadSize);
    const std::vector<char> payload(static_cast<size_t>(size), 'E');
    auto buffer = replyBuffer(size);
    IP_OPTION_INFORMATION options{};
    // TTL is kept within 1..255 to fit a UCHAR without being 0: 300 becomes 255.
    options.Ttl = static_cast<UCHAR>(std::clamp(ttl, 1, 255));
    const DWORD count =
        IcmpSendEcho(icmp.get(), *address, const_cast<char*>(payload.data()),
                     static_cast<WORD>(size), &options, buffer.data(),
                     static_cast<DWORD>(buffer.size()), static_cast<DWORD>(std::max(timeoutMs, 1)));
    readReply(buffer, count, reply);
    return reply;
}

std::unique_ptr<EchoMux> WinIcmp::makeMux() const {
    // Each mux owns its own two threads and keeps no link to this WinIcmp.
    return std::make_unique<WinIcmpMux>();
}

struct WinIcmpMux::Impl {
    struct Request {
        QString host;
        std::uint32_t address = 0; // network order, once resolved
        int payloadSize = 0;
        int ttl = 64;
        int timeoutMs = 1000;
        Done done;
        Clock::time_point notBefore;
        // While in flight:
        UniqueIcmp icmp;
        // Manual-reset, so WaitForMultipleObjects does not clear it and collect and the abandoned
        // cleanup can still see it signalled by polling.
        win::UniqueKernelHandle event;
        std::vector<char> payload;
        // payload and buffer must live until the asynchronous call signals, since it writes into
        // buffer until then.
        std::vector<std::byte> buffer;
        IP_OPTION_INFORMATION options{};
        Clock::time_point deadline;
        EchoReply reply;
    };

    // Fewer than MAXIMUM_WAIT_OBJECTS: one slot is the wake-up event.
    static constexpr size_t kMaxInFlight = MAXIMUM_WAIT_OBJECTS - 1;

    mutable std::mutex mutex;
    std::condition_variable resolverCv;
    std::deque<Request> toResolve;
    std::deque<Request> ready;    // resolved, waiting for their time and a slot
    std::list<Request> inFlight;  // owned by the wait thread
    std::list<Request> abandoned; // past their deadline; buffers kept until signalled
    // Atomic so pending() reads it without the mutex; submit raises it and finish lowers it.
    std::atomic<int> count{0};
    bool stopping = false;
    // Auto-reset wake-up for the wait thread, set by the resolver and the destructor; one wait
    // clears it.
    win::UniqueKernelHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::thread resolver;
    std::thread waiter;

    // Always called on the wait thread with the mutex released, so done callbacks run there and
    // may call submit.
    void finish(Request& r) {
        --count;
        if (r.done)
            r.done(r.reply);
    }

    void resolveLoop() {
        std::unique_lock lock(mutex);
        while (true) {
            resolverCv.wait(lock, [this] { return stopping || !toResolve.empty(); });
            if (stopping)
                return;
            Request r = std::move(toResolve.front());
            toResolve.pop_front();
            // The lock is released during the lookup so submit and the wait thread are not held up
            // by a slow resolution.
            lock.unlock();
            QString error;
            const auto address = resolve(r.host, &error);
            if (address) {
                r.address = *address;
                r.reply.address = dottedText(*address);
            } else {
                // A failed lookup still goes to ready; its non-empty error tells the wait thread
                // to finish it unsent.
                r.reply.failure(EchoStatus::Unresolved, error);
            }
            lock.lock();
            ready.push_back(std::move(r));
            SetEvent(wake.get());
        }
    }

    // Sends one request; false when it failed at once (its reply says why).
    bool send(Request& r) {
        r.icmp = openIcmp(r.reply);
        if (!r.icmp)
            return false;
        r.event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!r.event) {
            r.reply.failure(EchoStatus::Failed, QStringLiteral("cannot create an event"));
            return false;
        }
        const int size = clampPayload(r.payloadSize);
        r.payload.assign(static_cast<size_t>(size), 'E');
        r.buffer = replyBuffer(size);
        r.options.Ttl = static_cast<UCHAR>(std::clamp(r.ttl, 1, 255));
        const DWORD timeout = static_cast<DWORD>(std::max(r.timeoutMs, 1));
        // A 1000 ms timeout gives up after 3 s without a signal; the extra 2 s covers a late
        // signal from the system.
        r.deadline = Clock::now() + std::chrono::milliseconds(timeout) + std::chrono::seconds(2);
        // With no callback routine, completion is reported only by signalling r.event.
        const DWORD n =
            IcmpSendEcho2(r.icmp.get(), r.event.get(), nullptr, nullptr, r.address,
                          r.payload.data(), static_cast<WORD>(size), &r.options, r.buffer.data(),
                          static_cast<DWORD>(r.buffer.size()), timeout);
        // A zero return with ERROR_IO_PENDING is the normal case of a request now in progress.
        if (n == 0 && GetLastError() != ERROR_IO_PENDING) {
            r.reply.failure(EchoStatus::Failed,
                            QStringLiteral("echo failed: %1").arg(GetLastError()));
            return false;
        }
        if (n != 0)
            SetEvent(r.event.get()); // answered at once: handled like a signalled one
        return true;
    }

    void waitLoop() {
        while (true) {
            // Requests that fail are gathered under the lock and finished after it is released.
            std::vector<Request> failed;
            Clock::time_point nextDue = Clock::time_point::max();
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
                const auto now = Clock::now();
                for (auto it = ready.begin(); it != ready.end();) {
                    if (!it->reply.error.isEmpty()) { // unresolved
                        failed.push_back(std::move(*it));
                        it = ready.erase(it);
                    } else if (it->notBefore <= now && inFlight.size() < kMaxInFlight) {
                        inFlight.push_back(std::move(*it));
                        it = ready.erase(it);
                        // A failed send leaves inFlight at once and is finished with the other
                        // failures.
                        if (!send(inFlight.back())) {
                            failed.push_back(std::move(inFlight.back()));
                            inFlight.pop_back();
                        }
                    } else {
                        // A due request held back only by full slots sets no time; it is retried
                        // after an in-flight one signals and the loop runs again.
                        if (it->notBefore > now)
                            nextDue = std::min(nextDue, it->notBefore);
                        ++it;
                    }
                }
            }
            for (Request& r : failed)
                finish(r);

            // The wake-up event takes index 0; at most kMaxInFlight events follow, so the count
            // stays within MAXIMUM_WAIT_OBJECTS.
            std::vector<HANDLE> handles{wake.get()};
            // inFlight is read without the lock; only this thread changes it while the threads
            // run.
            for (const Request& r : inFlight) {
                handles.push_back(r.event.get());
                nextDue = std::min(nextDue, r.deadline);
            }
            DWORD waitMs = INFINITE;
            if (nextDue != Clock::time_point::max()) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - Clock::now());
                // Adding 1 ms rounds up so the wait does not end just before the due time, 250.4
                // ms left giving 251; the clamp makes a past time poll at once and caps each wait
                // at 60 s.
                waitMs = static_cast<DWORD>(std::clamp<long long>(left.count() + 1, 0, 60'000));
            }
            // The result is not used: collect polls every event, and the loop checks ready again.
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                   waitMs);
            collect();
        }
    }

    // Hands every signalled or overdue request its reply.
    void collect() {
        const auto now = Clock::now();
        for (auto it = inFlight.begin(); it != inFlight.end();) {
            const bool signalled = WaitForSingleObject(it->event.get(), 0) == WAIT_OBJECT_0;
            if (signalled) {
                // Converts the buffer filled by the asynchronous call and returns how many replies
                // it holds, zero for none.
                const DWORD n =
                    IcmpParseReplies(it->buffer.data(), static_cast<DWORD>(it->buffer.size()));
                readReply(it->buffer, n, it->reply);
            } else if (now >= it->deadline) {
                // The system never answered: report a time-out, and keep the
                // buffers alive until it lets go of them.
                it->reply.failure(EchoStatus::TimedOut, QString(kEchoTimedOut));
            } else {
                ++it;
                continue;
            }
            // Moved out before the erase; the callback then receives its reply.
            Request done = std::move(*it);
            it = inFlight.erase(it);
            finish(done);
            // Only unsignalled requests are kept, since the system may still write into their
            // buffers.
            if (!signalled) {
                std::lock_guard lock(mutex);
                abandoned.push_back(std::move(done));
            }
        }
        std::lock_guard lock(mutex);
        // An abandoned request leaves, freeing its handles and buffers, once its event finally
        // signals.
        abandoned.remove_if([](const Request& r) {
            return WaitForSingleObject(r.event.get(), 0) == WAIT_OBJECT_0;
        });
    }
};

WinIcmpMux::WinIcmpMux() : d(std::make_unique<Impl>()) {
    // Both threads use d, which the initializer list has already created.
    d->resolver = std::thread([this] { d->resolveLoop(); });
    d->waiter = std::thread([this] { d->waitLoop(); });
}

WinIcmpMux::~WinIcmpMux() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->resolverCv.notify_all();
    // Breaks the wait thread out of WaitForMultipleObjects so it sees stopping.
    SetEvent(d->wake.get());
    d->resolver.join();
    // After both joins only this thread touches the lists; requests still queued or in progress
    // are destroyed without their done callback.
    d->waiter.join();
    // Closing an ICMP handle ends its request, so the buffers may go after it.
    for (auto& r : d->inFlight)
        r.icmp.reset();
    for (auto& r : d->abandoned)
        r.icmp.reset();
}

void WinIcmpMux::submit(const QString& host, int payloadSize, int ttl, int timeoutMs, Done done,
                        std::chrono::steady_clock::time_point notBefore) {
    Impl::Request r;
    r.host = host;
    r.payloadSize = payloadSize;
    r.ttl = ttl;
    r.timeoutMs = timeoutMs;
    r.done = std::move(done);
    r.notBefore = notBefore;
    // Raised before the lock and lowered again when stopping, so pending() counts the request from
    // submit onward.
    ++d->count;
    std::lock_guard lock(d->mutex);
    if (d->stopping) {
        --d->count;
        return;
    }
    d->toResolve.push_back(std::move(r));
    // Only the resolver thread waits on this condition.
    d->resolverCv.notify_one();
}

int WinIcmpMux::pending() const {
    // Covers requests in every stage until their done callback has run.
    return d->count.load();
}

} // namespace vc
