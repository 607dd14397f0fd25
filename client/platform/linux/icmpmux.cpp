#include "client/platform/linux/icmpmux.h"

#include "client/platform/linux/icmppacket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

} // namespace

struct IcmpMux::Impl {
    struct Job {
        QString host;
        std::optional<std::uint32_t> to;
        bool refused = false; // failed before it could be sent, with `failed`
        EchoReply failed;
        int payloadSize = 0;
        int ttl = 64;
        int timeoutMs = 0;
        Clock::time_point notBefore;
        Done done;
    };
    using Deadlines = std::multimap<Clock::time_point, std::pair<int, std::uint16_t>>;
    struct InFlight {
        Done done;
        std::uint32_t to = 0;
        Clock::time_point sent;
        int payloadSize = 0;
        std::uint64_t cookie = 0;
        Deadlines::iterator deadline;
    };
    struct Sock {
        UniqueFd fd;
        IcmpSocketKind kind = IcmpSocketKind::Auto;
        std::uint16_t id = 0;
        std::uint16_t nextSeq = 0;
        std::unordered_map<std::uint16_t, InFlight> inFlight;
    };
    using Finished = std::vector<std::pair<Done, EchoReply>>;

    explicit Impl(IcmpSocketKind k) : kind(k), wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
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

    void poke() {
        const std::uint64_t one = 1;
        if (wake) {
            [[maybe_unused]] const ssize_t n = ::write(wake.get(), &one, sizeof one);
        }
    }

    void submit(Job job) {
        ++pendingCount;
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
        // A request made from a reply's callback is seen before the next poll.
        if (std::this_thread::get_id() != ioThread.load())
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

    Sock* socketFor(int ttl, EchoReply* reply) {
        auto it = socks.find(ttl);
        if (it != socks.end())
            return &it->second;
        auto s = icmpsocket::open(kind, reply);
        if (!s || !icmpsocket::setTtl(s->fd.get(), ttl, reply))
            return nullptr;
        const int size = kMuxReceiveBuffer;
        if (::setsockopt(s->fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(s->fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        Sock sock;
        sock.fd = std::move(s->fd);
        sock.kind = s->kind;
        sock.id = sock.kind == IcmpSocketKind::Raw ? icmpsocket::nextRawId() : 0;
        sock.nextSeq = static_cast<std::uint16_t>(icmpsocket::randomWord());
        return &socks.emplace(ttl, std::move(sock)).first->second;
    }

    void start(Job& job, Finished& out) {
        if (job.refused || !job.to) {
            if (!job.refused)
                job.failed.failure(EchoStatus::Unresolved, QStringLiteral("cannot resolve"));
            finish(out, std::move(job.done), std::move(job.failed));
            return;
        }
        EchoReply reply;
        reply.address = icmpsocket::dotted(*job.to);
        Sock* sock = socketFor(job.ttl, &reply);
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
        const std::uint64_t cookie = icmpsocket::randomWord();
        const auto packet = icmppacket::buildRequest(sock->id, seq, cookie, job.payloadSize);
        const Clock::time_point sent = Clock::now();
        if (!icmpsocket::send(sock->fd.get(), *job.to, packet, &reply)) {
            finish(out, std::move(job.done), std::move(reply));
            return;
        }
        InFlight f;
        f.done = std::move(job.done);
        f.to = *job.to;
        f.sent = sent;
        f.payloadSize = job.payloadSize;
        f.cookie = cookie;
        f.deadline = deadlines.emplace(sent + std::chrono::milliseconds(std::max(job.timeoutMs, 0)),
                                       std::make_pair(job.ttl, seq));
        sock->inFlight.emplace(seq, std::move(f));
        // Loopback answers while we are still sending a burst: read as we go so
        // the socket's queue never overflows.
        drain(*sock, out);
    }

    void drain(Sock& sock, Finished& out) {
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(sock.fd.get(), buf.data(), buf.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            const Clock::time_point at = Clock::now();
            const bool raw = sock.kind == IcmpSocketKind::Raw;
            const auto e = icmppacket::parseReply(buf.data(), std::size_t(n), raw);
            if (!e || (raw && e->id != sock.id))
                continue;
            auto it = sock.inFlight.find(e->seq);
            if (it == sock.inFlight.end())
                continue;
            InFlight& f = it->second;
            if (from.sin_addr.s_addr != f.to ||
                !icmppacket::payloadMatches(*e, f.cookie, f.payloadSize))
                continue;
            EchoReply reply;
            reply.address = icmpsocket::dotted(f.to);
            if (at <= f.deadline->first)
                reply.success(icmpsocket::elapsedMs(f.sent, at));
            else
                reply.failure(EchoStatus::TimedOut, QStringLiteral("timed out"));
            deadlines.erase(f.deadline);
            finish(out, std::move(f.done), std::move(reply));
            sock.inFlight.erase(it);
        }
    }

    void expire(Finished& out) {
        const Clock::time_point now = Clock::now();
        while (!deadlines.empty() && deadlines.begin()->first <= now) {
            const auto [ttl, seq] = deadlines.begin()->second;
            deadlines.erase(deadlines.begin());
            Sock& sock = socks.at(ttl);
            auto it = sock.inFlight.find(seq);
            if (it == sock.inFlight.end())
                continue;
            EchoReply reply;
            reply.address = icmpsocket::dotted(it->second.to);
            reply.failure(EchoStatus::TimedOut, QStringLiteral("timed out"));
            finish(out, std::move(it->second.done), std::move(reply));
            sock.inFlight.erase(it);
        }
    }

    // Requests not yet due wait in order of their time; equal times keep the
    // order they came in.
    void schedule(Job& job) {
        const auto at = std::upper_bound(
            scheduled.begin(), scheduled.end(), job.notBefore,
            [](Clock::time_point t, const Job& other) { return t < other.notBefore; });
        scheduled.insert(at, std::move(job));
    }

    void startDue(Finished& out) {
        while (!scheduled.empty() && scheduled.front().notBefore <= Clock::now()) {
            Job job = std::move(scheduled.front());
            scheduled.pop_front();
            start(job, out);
        }
    }

    void run() {
        ioThread = std::this_thread::get_id();
        Finished out;
        std::vector<pollfd> fds;
        std::vector<Sock*> polled;
        for (;;) {
            // Callbacks may submit again without a wake-up: go on until none did.
            for (bool more = true; more;) {
                std::deque<Job> jobs;
                {
                    std::lock_guard lock(mutex);
                    if (stopping)
                        return;
                    jobs.swap(incoming);
                }
                const Clock::time_point now = Clock::now();
                for (Job& job : jobs) {
                    if (job.notBefore > now)
                        schedule(job);
                    else
                        start(job, out);
                }
                startDue(out);
                runFinished(out);
                std::lock_guard lock(mutex);
                more = !incoming.empty();
            }

            fds.clear();
            polled.clear();
            fds.push_back({wake.get(), POLLIN, 0});
            for (auto& [ttl, sock] : socks) {
                fds.push_back({sock.fd.get(), POLLIN, 0});
                polled.push_back(&sock);
            }
            std::optional<Clock::time_point> next;
            if (!deadlines.empty())
                next = deadlines.begin()->first;
            if (!scheduled.empty() && (!next || scheduled.front().notBefore < *next))
                next = scheduled.front().notBefore;
            // Without the wake-up descriptor new requests are only noticed by polling.
            if (!wake) {
                const auto soon = Clock::now() + std::chrono::milliseconds(10);
                if (!next || soon < *next)
                    next = soon;
            }
            timespec wait{};
            if (next) {
                const auto ns = std::max<long long>(
                    0, std::chrono::duration_cast<std::chrono::nanoseconds>(*next - Clock::now())
                           .count());
                wait.tv_sec = time_t(ns / 1000000000);
                wait.tv_nsec = long(ns % 1000000000);
            }
            // Nanoseconds, so a paced series keeps its spacing.
            const int ready = ::ppoll(fds.data(), fds.size(), next ? &wait : nullptr, nullptr);
            if (ready > 0) {
                if (fds[0].revents & POLLIN) {
                    std::uint64_t count = 0;
                    [[maybe_unused]] const ssize_t n = ::read(wake.get(), &count, sizeof count);
                }
                for (std::size_t i = 1; i < fds.size(); ++i)
                    if (fds[i].revents & POLLIN)
                        drain(*polled[i - 1], out);
            }
            expire(out);
            startDue(out);
            runFinished(out);
        }
    }

    const IcmpSocketKind kind;
    UniqueFd wake;
    mutable std::mutex mutex;
    std::condition_variable resolverCv;
    std::deque<Job> incoming;
    std::deque<Job> unresolved;
    bool stopping = false;
    std::atomic<int> pendingCount{0};
    std::atomic<std::thread::id> ioThread{};
    std::thread resolver;

    // Owned by the mux's thread.
    std::deque<Job> scheduled;
    std::map<int, Sock> socks;
    Deadlines deadlines;
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(65536);

    std::thread io;
};

IcmpMux::IcmpMux(IcmpSocketKind kind) : d(std::make_unique<Impl>(kind)) {}

IcmpMux::~IcmpMux() = default;

void IcmpMux::submit(const QString& host, int payloadSize, int ttl, int timeoutMs, Done done,
                     std::chrono::steady_clock::time_point notBefore) {
    Impl::Job job;
    job.notBefore = notBefore;
    job.host = host.trimmed();
    job.payloadSize = payloadSize;
    job.ttl = ttl;
    job.timeoutMs = timeoutMs;
    job.done = std::move(done);
    if (!icmpsocket::validRequest(payloadSize, ttl, &job.failed)) {
        job.refused = true;
    } else {
        job.to = icmpsocket::parseDotted(job.host);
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
