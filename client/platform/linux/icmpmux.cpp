#include "client/platform/linux/icmpmux.h"

#include "client/platform/linux/icmppacket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vc {

namespace {

using Clock = icmpsocket::Clock;

// Room for replies that arrive while the mux is busy sending a burst.
constexpr int kMuxReceiveBuffer = 4 * 1024 * 1024;
// Datagrams taken per receive call: fewer than this means the queue is empty,
// so no further call is needed to find out.
constexpr unsigned kReceiveBatch = 8;
constexpr std::size_t kDatagramRoom = 65536;
// The largest payload that every IPv4 link carries whole (576-byte datagrams).
constexpr int kWholePayload = 576 - 20 - 8;
// How late the engine's timers may fire (see `run`).
constexpr unsigned long kTimerSlackNs = 1000000;

// Requests go out on one socket per TTL and per fragmenting rule.
int socketKey(int ttl, int payloadSize) {
    return ttl << 1 | (payloadSize <= kWholePayload ? 1 : 0);
}

// Room for one receive call's datagrams with their senders. Its pages are
// only touched as datagrams arrive.
class ReceiveBatch {
public:
    ReceiveBatch() : m_room(new std::uint8_t[kReceiveBatch * kDatagramRoom]) {
        for (std::size_t i = 0; i < kReceiveBatch; ++i) {
            m_iov[i] = {m_room.get() + i * kDatagramRoom, kDatagramRoom};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &m_iov[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &m_names[i];
        }
        reset(kReceiveBatch);
    }
    ReceiveBatch(const ReceiveBatch&) = delete;
    ReceiveBatch& operator=(const ReceiveBatch&) = delete;

    const std::uint8_t* datagram(int i) const {
        return m_room.get() + std::size_t(i) * kDatagramRoom;
    }
    // Ready for the next call after `used` entries were filled.
    void reset(int used) {
        for (int i = 0; i < used; ++i) {
            messages[std::size_t(i)].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            messages[std::size_t(i)].msg_hdr.msg_flags = 0;
            messages[std::size_t(i)].msg_len = 0;
        }
    }

    std::array<mmsghdr, kReceiveBatch> messages;

private:
    std::unique_ptr<std::uint8_t[]> m_room;
    std::array<iovec, kReceiveBatch> m_iov;
    std::array<sockaddr_in, kReceiveBatch> m_names;
};

// Payload cookies: unpredictable from outside (seeded from the system's
// random source), cheap per request, and no lock since only the mux's thread
// draws them.
class CookieSource {
public:
    CookieSource() : m_state(icmpsocket::randomWord()) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state;
};

} // namespace

struct IcmpMux::Impl {
    struct Job {
        QString host;
        QString address; // dotted, once known
        std::optional<std::uint32_t> to;
        bool refused = false; // failed before it could be sent, with `failed`
        EchoReply failed;
        int payloadSize = 0;
        int ttl = 64;
        int timeoutMs = 0;
        Clock::time_point notBefore;
        Done done;
    };
    // Requests of one time-out are sent in time order, so their deadlines
    // queue up in order too: one queue per time-out, no sorting. An answered
    // request leaves its entry behind; it is dropped when it reaches the front.
    struct Expiry {
        Clock::time_point at;
        int socket = 0; // its key
        std::uint16_t seq = 0;
        std::uint64_t serial = 0;
    };
    using Deadlines = std::map<int, std::deque<Expiry>>;
    struct InFlight {
        Done done;
        QString address;
        std::uint32_t to = 0;
        Clock::time_point sent;
        Clock::time_point deadline;
        int payloadSize = 0;
        std::uint64_t cookie = 0;
        std::uint64_t serial = 0;
    };
    struct Sock {
        UniqueFd fd;
        IcmpSocketKind kind = IcmpSocketKind::Auto;
        std::uint16_t id = 0;
        std::uint16_t nextSeq = 0;
        std::unordered_map<std::uint16_t, InFlight> inFlight;
    };
    using Finished = std::vector<std::pair<Done, EchoReply>>;

    explicit Impl(IcmpSocketKind k)
        : kind(k), wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          epoll(::epoll_create1(EPOLL_CLOEXEC)) {
        if (epoll && wake)
            watch(wake.get(), nullptr);
        io = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        resolverCv.notify_all();
        poke();
        if (io.joinable())
            io.join();
        if (resolver.joinable())
            resolver.join();
    }

    // One wake-up stands for any number of requests handed over before the
    // mux's thread reads it.
    void poke() {
        const std::uint64_t one = 1;
        if (wake && !woken.exchange(true)) {
            [[maybe_unused]] const ssize_t n = ::write(wake.get(), &one, sizeof one);
        }
    }

    void submit(Job job) {
        ++pendingCount;
        // From a reply's callback, on the mux's own thread: straight into the
        // schedule, with no lock and no hand-over; the run loop starts it when due.
        if ((job.refused || job.to) && std::this_thread::get_id() == ioThread.load()) {
            schedule(job);
            return;
        }
        {
            std::lock_guard lock(mutex);
            if (job.refused || job.to) {
                incoming.push_back(std::move(job));
            } else {
                unresolved.push_back(std::move(job));
                if (!resolver.joinable())
                    resolver = std::thread([this] { resolve(); });
                resolverCv.notify_one();
                return;
            }
        }
        poke();
    }

    void resolve() {
        std::unique_lock lock(mutex);
        for (;;) {
            resolverCv.wait(lock, [this] { return stopping || !unresolved.empty(); });
            if (stopping)
                return;
            Job job = std::move(unresolved.front());
            unresolved.pop_front();
            lock.unlock();
            job.to = icmpsocket::resolve(job.host);
            if (job.to)
                job.address = icmpsocket::dotted(*job.to);
            if (!job.to) {
                job.refused = true;
                job.failed.failure(EchoStatus::Unresolved,
                                   QStringLiteral("cannot resolve %1").arg(job.host));
            }
            lock.lock();
            incoming.push_back(std::move(job));
            poke();
        }
    }

    void finish(Finished& out, Done done, EchoReply reply) {
        out.emplace_back(std::move(done), std::move(reply));
    }

    void runFinished(Finished& out) {
        for (auto& [done, reply] : out) {
            --pendingCount;
            try {
                if (done)
                    done(reply);
            } catch (...) {
                // A caller's failure must not stop the other requests.
            }
        }
        out.clear();
    }

    Sock* socketFor(int ttl, int payloadSize, EchoReply* reply) {
        const int key = socketKey(ttl, payloadSize);
        auto it = socks.find(key);
        if (it != socks.end())
            return &it->second;
        auto s = icmpsocket::open(kind, reply);
        if (!s || !icmpsocket::setTtl(s->fd.get(), ttl, reply))
            return nullptr;
        // Requests too small to be fragmented anywhere go out with Don't
        // Fragment, which spares the kernel its shared IP-ID generator on each
        // send; larger ones may still be fragmented on the way.
        if (payloadSize <= kWholePayload) {
            const int probe = IP_PMTUDISC_PROBE;
            ::setsockopt(s->fd.get(), IPPROTO_IP, IP_MTU_DISCOVER, &probe, sizeof probe);
        }
        const int size = kMuxReceiveBuffer;
        if (::setsockopt(s->fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(s->fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        Sock sock;
        sock.fd = std::move(s->fd);
        sock.kind = s->kind;
        sock.id = sock.kind == IcmpSocketKind::Raw ? icmpsocket::nextRawId() : 0;
        sock.nextSeq = static_cast<std::uint16_t>(icmpsocket::randomWord());
        Sock* added = &socks.emplace(key, std::move(sock)).first->second;
        if (epoll)
            watch(added->fd.get(), added);
        return added;
    }

    // The wait set is kept by the kernel, so a wake-up does not hand it over
    // again each time (a socket is `tag`, the wake-up descriptor nothing).
    void watch(int fd, Sock* tag) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.ptr = tag;
        ::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, fd, &e);
    }

    // Sleeps until a descriptor is ready or `next` has come (at most the
    // thread's timer slack later).
    void wait(std::optional<Clock::time_point> next, Clock::time_point now, Finished& out) {
        timespec until{};
        if (next) {
            const auto ns = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(*next - now).count());
            until.tv_sec = time_t(ns / 1000000000);
            until.tv_nsec = long(ns % 1000000000);
        }
        if (!epoll) {
            // No wait set: sleep in short steps and look at every socket.
            ::ppoll(nullptr, 0, &until, nullptr);
            for (auto& [key, sock] : socks)
                drain(sock, out);
            return;
        }
        std::array<epoll_event, 16> events{};
        int ready = ::epoll_pwait2(epoll.get(), events.data(), int(events.size()),
                                   next ? &until : nullptr, nullptr);
        if (ready < 0 && errno == ENOSYS) {
            // Kernels before 5.11: milliseconds, rounded up.
            const int ms =
                next ? int((until.tv_sec * 1000000000LL + until.tv_nsec + 999999) / 1000000) : -1;
            ready = ::epoll_wait(epoll.get(), events.data(), int(events.size()), ms);
        }
        for (int i = 0; i < ready; ++i) {
            if (!(events[std::size_t(i)].events & (EPOLLIN | EPOLLERR)))
                continue;
            if (auto* sock = static_cast<Sock*>(events[std::size_t(i)].data.ptr)) {
                drain(*sock, out);
                continue;
            }
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake.get(), &count, sizeof count);
            // After the read, before the requests are taken: a request handed
            // over in between is taken next turn, a later one writes again.
            woken = false;
        }
    }

    void start(Job& job, Finished& out) {
        if (job.refused || !job.to) {
            if (!job.refused)
                job.failed.failure(EchoStatus::Unresolved, QStringLiteral("cannot resolve"));
            finish(out, std::move(job.done), std::move(job.failed));
            return;
        }
        EchoReply reply;
        reply.address = job.address;
        Sock* sock = socketFor(job.ttl, job.payloadSize, &reply);
        if (!sock) {
            finish(out, std::move(job.done), std::move(reply));
            return;
        }
        if (sock->inFlight.size() >= 0xffff) {
            reply.failure(EchoStatus::Failed, QStringLiteral("too many requests in flight"));
            finish(out, std::move(job.done), std::move(reply));
            return;
        }
        while (sock->inFlight.count(sock->nextSeq))
            ++sock->nextSeq;
        const std::uint16_t seq = sock->nextSeq++;
        const std::uint64_t cookie = cookies.next();
        icmppacket::buildRequest(packet, sock->id, seq, cookie, job.payloadSize);
        const Clock::time_point sent = Clock::now();
        if (!icmpsocket::send(sock->fd.get(), *job.to, packet, &reply)) {
            finish(out, std::move(job.done), std::move(reply));
            return;
        }
        const int timeoutMs = std::max(job.timeoutMs, 0);
        InFlight f;
        f.done = std::move(job.done);
        f.address = std::move(job.address);
        f.to = *job.to;
        f.sent = sent;
        f.deadline = sent + std::chrono::milliseconds(timeoutMs);
        f.payloadSize = job.payloadSize;
        f.cookie = cookie;
        f.serial = ++serials;
        deadlines[timeoutMs].push_back(
            {f.deadline, socketKey(job.ttl, job.payloadSize), seq, f.serial});
        sock->inFlight.emplace(seq, std::move(f));
        // Loopback answers while we are still sending a burst: read as we go so
        // the socket's queue never overflows.
        drain(*sock, out);
    }

    void drain(Sock& sock, Finished& out) {
        const bool raw = sock.kind == IcmpSocketKind::Raw;
        for (;;) {
            const int n = ::recvmmsg(sock.fd.get(), batch.messages.data(), kReceiveBatch,
                                     MSG_DONTWAIT, nullptr);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            const Clock::time_point at = Clock::now();
            for (int i = 0; i < n; ++i)
                take(sock, batch.datagram(i), batch.messages[std::size_t(i)], raw, at, out);
            batch.reset(n);
            if (unsigned(n) < kReceiveBatch)
                return;
        }
    }

    void take(Sock& sock, const std::uint8_t* data, const mmsghdr& m, bool raw,
              Clock::time_point at, Finished& out) {
        if (m.msg_hdr.msg_flags & MSG_TRUNC)
            return;
        const auto e = icmppacket::parseReply(data, m.msg_len, raw);
        if (!e || (raw && e->id != sock.id))
            return;
        auto it = sock.inFlight.find(e->seq);
        if (it == sock.inFlight.end())
            return;
        InFlight& f = it->second;
        const auto* from = static_cast<const sockaddr_in*>(m.msg_hdr.msg_name);
        if (m.msg_hdr.msg_namelen < sizeof(sockaddr_in) || from->sin_addr.s_addr != f.to ||
            !icmppacket::payloadMatches(*e, f.cookie, f.payloadSize))
            return;
        EchoReply reply;
        reply.address = std::move(f.address);
        if (at <= f.deadline)
            reply.success(icmpsocket::elapsedMs(f.sent, at));
        else
            reply.failure(EchoStatus::TimedOut, QStringLiteral("timed out"));
        finish(out, std::move(f.done), std::move(reply));
        sock.inFlight.erase(it);
    }

    // The request an expiry entry stands for, if it still waits.
    std::pair<Sock*, std::unordered_map<std::uint16_t, InFlight>::iterator>
    waiting(const Expiry& e) {
        const auto s = socks.find(e.socket);
        if (s == socks.end())
            return {nullptr, {}};
        auto it = s->second.inFlight.find(e.seq);
        if (it == s->second.inFlight.end() || it->second.serial != e.serial)
            return {nullptr, {}};
        return {&s->second, it};
    }

    void expire(Finished& out, Clock::time_point now) {
        for (auto& [timeout, queue] : deadlines) {
            while (!queue.empty()) {
                const Expiry e = queue.front();
                auto [sock, it] = waiting(e);
                if (sock && e.at > now)
                    break;
                queue.pop_front();
                if (!sock)
                    continue;
                EchoReply reply;
                reply.address = std::move(it->second.address);
                reply.failure(EchoStatus::TimedOut, QStringLiteral("timed out"));
                finish(out, std::move(it->second.done), std::move(reply));
                sock->inFlight.erase(it);
            }
        }
    }

    // The earliest deadline of a request still waiting (answered ones were
    // dropped from the fronts by expire()).
    std::optional<Clock::time_point> nextDeadline() const {
        std::optional<Clock::time_point> next;
        for (const auto& [timeout, queue] : deadlines)
            if (!queue.empty() && (!next || queue.front().at < *next))
                next = queue.front().at;
        return next;
    }

    // Requests not yet due wait in order of their time; equal times keep the
    // order they came in.
    void schedule(Job& job) {
        // A paced series comes in order: it only ever goes to the end.
        if (scheduled.empty() || scheduled.back().notBefore <= job.notBefore) {
            scheduled.push_back(std::move(job));
            return;
        }
        const auto at = std::upper_bound(
            scheduled.begin(), scheduled.end(), job.notBefore,
            [](Clock::time_point t, const Job& other) { return t < other.notBefore; });
        scheduled.insert(at, std::move(job));
    }

    void startDue(Finished& out, Clock::time_point now) {
        while (!scheduled.empty() && scheduled.front().notBefore <= now) {
            Job job = std::move(scheduled.front());
            scheduled.pop_front();
            start(job, out);
        }
    }

    void run() {
        ioThread = std::this_thread::get_id();
        // The thread's timers may fire up to a millisecond late, so the kernel
        // wakes it once for requests and time-outs that fall due together: at
        // the smart choice's pace of one request per millisecond, one wake-up
        // per two requests instead of one each, and a wake-up is most of what
        // a probe costs. Nothing goes out early, and latencies are measured
        // from the send and shown in whole milliseconds.
        ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
        Finished out;
        for (;;) {
            // Callbacks may submit again without a wake-up: go on until nothing
            // they asked for is due.
            for (bool more = true; more;) {
                {
                    std::lock_guard lock(mutex);
                    if (stopping)
                        return;
                    taken.swap(incoming);
                }
                const Clock::time_point now = Clock::now();
                for (Job& job : taken) {
                    if (job.notBefore > now)
                        schedule(job);
                    else
                        start(job, out);
                }
                // Kept, with its room, for the next turn.
                taken.clear();
                startDue(out, now);
                runFinished(out);
                const bool due = !scheduled.empty() && scheduled.front().notBefore <= now;
                std::lock_guard lock(mutex);
                more = due || !incoming.empty();
            }

            const Clock::time_point now = Clock::now();
            expire(out, now);
            runFinished(out);
            std::optional<Clock::time_point> next = nextDeadline();
            if (!scheduled.empty() && (!next || scheduled.front().notBefore < *next))
                next = scheduled.front().notBefore;
            // Without a wake-up or a wait set, new requests and replies are
            // only noticed by looking again.
            if (!wake || !epoll) {
                const auto soon = now + std::chrono::milliseconds(10);
                if (!next || soon < *next)
                    next = soon;
            }
            wait(next, now, out);
            const Clock::time_point after = Clock::now();
            expire(out, after);
            startDue(out, after);
            runFinished(out);
        }
    }

    const IcmpSocketKind kind;
    UniqueFd wake;
    UniqueFd epoll;
    mutable std::mutex mutex;
    std::condition_variable resolverCv;
    std::deque<Job> incoming;
    std::deque<Job> unresolved;
    bool stopping = false;
    std::atomic<int> pendingCount{0};
    std::atomic<bool> woken{false};
    std::atomic<std::thread::id> ioThread{};
    std::thread resolver;

    // Owned by the mux's thread.
    std::deque<Job> taken;
    std::deque<Job> scheduled;
    std::map<int, Sock> socks;
    Deadlines deadlines;
    std::uint64_t serials = 0;
    CookieSource cookies;
    std::vector<std::uint8_t> packet;
    ReceiveBatch batch;

    std::thread io;
};

IcmpMux::IcmpMux(IcmpSocketKind kind) : d(std::make_unique<Impl>(kind)) {}

IcmpMux::~IcmpMux() = default;

void IcmpMux::submit(const QString& host, int payloadSize, int ttl, int timeoutMs, Done done,
                     std::chrono::steady_clock::time_point notBefore) {
    Impl::Job job;
    job.notBefore = notBefore;
    // Addresses from the catalogue come clean; trimming them would only cost.
    const bool clean = !host.isEmpty() && !host.front().isSpace() && !host.back().isSpace();
    job.host = clean ? host : host.trimmed();
    job.payloadSize = payloadSize;
    job.ttl = ttl;
    job.timeoutMs = timeoutMs;
    job.done = std::move(done);
    if (!icmpsocket::validRequest(payloadSize, ttl, &job.failed)) {
        job.refused = true;
    } else {
        job.to = icmpsocket::parseDotted(job.host);
        // What the parser takes is the one dotted spelling of its address.
        if (job.to)
            job.address = job.host;
        if (!job.to && job.host.isEmpty()) {
            job.refused = true;
            job.failed.failure(EchoStatus::Unresolved,
                               QStringLiteral("cannot resolve an empty host"));
        }
    }
    d->submit(std::move(job));
}

int IcmpMux::pending() const {
    return d->pendingCount;
}

} // namespace vc
