#include "client/platform/linux/linuxicmp.h"

#include "client/common/identity.h"
#include "client/common/posixfile.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEchoRequest = 8;
constexpr int kHeaderSize = 8;
// An IPv4 datagram holds at most 65535 bytes: 20 of IP header, 8 of ICMP header.
constexpr int kMaxPayload = 65535 - 20 - kHeaderSize;
constexpr int kCookieSize = 8;
// ICMP_FILTER of <linux/icmp.h>, which clashes with the libc headers.
constexpr int kIcmpFilterOption = 1;
// Room for replies that arrive while the mux is busy sending a burst.
constexpr int kMuxReceiveBuffer = 4 * 1024 * 1024;

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

std::uint64_t randomWord() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    return engine();
}

QString dotted(std::uint32_t netOrder) {
    char buf[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = netOrder;
    ::inet_ntop(AF_INET, &a, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// A dotted address is taken as it is; anything else goes to the resolver.
std::optional<std::uint32_t> parseDotted(const QString& host) {
    in_addr a{};
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &a) == 1)
        return a.s_addr;
    return std::nullopt;
}

std::optional<std::uint32_t> resolveIpv4(const QString& host) {
    const QString h = host.trimmed();
    if (h.isEmpty())
        return std::nullopt;
    if (auto a = parseDotted(h))
        return a;
    const HostAddress found = localHostAddress(h);
    if (!found.found)
        return std::nullopt;
    return parseDotted(found.address);
}

struct OpenedSocket {
    UniqueFd fd;
    IcmpSocketKind kind = IcmpSocketKind::Auto;
    QString error;
};

OpenedSocket openSocket(IcmpSocketKind want) {
    OpenedSocket s;
    int pingError = 0;
    if (want != IcmpSocketKind::Raw) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            s.fd = UniqueFd(fd);
            s.kind = IcmpSocketKind::Ping;
            return s;
        }
        pingError = errno;
        if (want == IcmpSocketKind::Ping) {
            s.error = kNoIcmpFacility +
                      QStringLiteral("ping socket refused: %1 (see net.ipv4.ping_group_range)")
                          .arg(errnoText(pingError));
            return s;
        }
    }
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        const int rawError = errno;
        if (want == IcmpSocketKind::Raw)
            s.error =
                kNoIcmpFacility + QStringLiteral("raw ICMP socket refused: %1 (needs CAP_NET_RAW)")
                                      .arg(errnoText(rawError));
        else
            s.error = kNoIcmpFacility +
                      QStringLiteral("ping socket: %1 (see "
                                     "net.ipv4.ping_group_range); raw socket: %2 (needs "
                                     "CAP_NET_RAW)")
                          .arg(errnoText(pingError), errnoText(rawError));
        return s;
    }
    s.fd = UniqueFd(fd);
    s.kind = IcmpSocketKind::Raw;
    // A raw socket sees every ICMP message of the host; keep only echo replies.
    const std::uint32_t filter = ~(1u << kEchoReply);
    ::setsockopt(fd, SOL_RAW, kIcmpFilterOption, &filter, sizeof filter);
    return s;
}

bool setTtl(int fd, int ttl, QString* error) {
    if (::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0)
        return true;
    *error = QStringLiteral("cannot set TTL %1: %2").arg(ttl).arg(errnoText(errno));
    return false;
}

std::uint16_t checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += std::uint32_t(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += std::uint32_t(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void putCookie(std::uint8_t* out, std::uint64_t cookie, int size) {
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(cookie >> (8 * i));
}

std::vector<std::uint8_t> buildEcho(std::uint16_t id, std::uint16_t seq, std::uint64_t cookie,
                                    int payloadSize) {
    std::vector<std::uint8_t> p(std::size_t(kHeaderSize + payloadSize));
    p[0] = kEchoRequest;
    p[4] = static_cast<std::uint8_t>(id >> 8);
    p[5] = static_cast<std::uint8_t>(id);
    p[6] = static_cast<std::uint8_t>(seq >> 8);
    p[7] = static_cast<std::uint8_t>(seq);
    const int cookieBytes = std::min(payloadSize, kCookieSize);
    putCookie(p.data() + kHeaderSize, cookie, cookieBytes);
    for (int i = cookieBytes; i < payloadSize; ++i)
        p[std::size_t(kHeaderSize + i)] = static_cast<std::uint8_t>(i);
    // Ping sockets fill in the checksum themselves; raw ones send what we give.
    const std::uint16_t sum = checksum(p.data(), p.size());
    p[2] = static_cast<std::uint8_t>(sum >> 8);
    p[3] = static_cast<std::uint8_t>(sum);
    return p;
}

struct IncomingEcho {
    std::uint32_t from = 0;
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
    const std::uint8_t* payload = nullptr;
    int payloadSize = 0;
};

// An echo reply in a datagram as the socket kind delivers it: raw sockets give
// the IP header too, ping sockets only the ICMP message.
std::optional<IncomingEcho> parseEcho(const std::uint8_t* buf, std::size_t size,
                                      IcmpSocketKind kind, const sockaddr_in& from) {
    std::size_t offset = 0;
    if (kind == IcmpSocketKind::Raw) {
        if (size < 20 || (buf[0] >> 4) != 4)
            return std::nullopt;
        offset = std::size_t(buf[0] & 0x0f) * 4;
        if (offset < 20)
            return std::nullopt;
    }
    if (size < offset + kHeaderSize)
        return std::nullopt;
    const std::uint8_t* icmp = buf + offset;
    if (icmp[0] != kEchoReply || icmp[1] != 0)
        return std::nullopt;
    IncomingEcho e;
    e.from = from.sin_addr.s_addr;
    e.id = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
    e.seq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
    e.payload = icmp + kHeaderSize;
    e.payloadSize = int(size - offset - kHeaderSize);
    return e;
}

bool payloadMatches(const IncomingEcho& e, std::uint64_t cookie, int payloadSize) {
    if (e.payloadSize != payloadSize)
        return false;
    std::array<std::uint8_t, kCookieSize> expected{};
    const int n = std::min(payloadSize, kCookieSize);
    putCookie(expected.data(), cookie, n);
    return std::memcmp(expected.data(), e.payload, std::size_t(n)) == 0;
}

bool sendEcho(int fd, std::uint32_t to, const std::vector<std::uint8_t>& packet, QString* error) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = to;
    for (;;) {
        const ssize_t n = ::sendto(fd, packet.data(), packet.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
        if (n == ssize_t(packet.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        *error = n < 0 ? QStringLiteral("send failed: %1").arg(errnoText(errno))
                       : QStringLiteral("send cut short");
        return false;
    }
}

std::uint32_t elapsedMs(Clock::time_point from, Clock::time_point to) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return ms < 0 ? 0 : static_cast<std::uint32_t>(ms);
}

int pollTimeoutMs(Clock::time_point now, Clock::time_point deadline) {
    if (deadline <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return ms > 60000 ? 60000 : int(ms);
}

bool validRequest(int payloadSize, int ttl, QString* error) {
    if (payloadSize < 0 || payloadSize > kMaxPayload) {
        *error = QStringLiteral("payload size %1 out of range").arg(payloadSize);
        return false;
    }
    if (ttl < 1 || ttl > 255) {
        *error = QStringLiteral("TTL %1 out of range").arg(ttl);
        return false;
    }
    return true;
}

// Raw sockets see each other's replies: every sender takes its own identifier.
std::uint16_t nextRawId() {
    static std::atomic<std::uint16_t> next{static_cast<std::uint16_t>(randomWord())};
    return next.fetch_add(1);
}

} // namespace

std::optional<IcmpSocketKind> probeIcmpSocketKind(QString* why) {
    OpenedSocket s = openSocket(IcmpSocketKind::Auto);
    if (!s.fd) {
        if (why)
            *why = s.error;
        return std::nullopt;
    }
    return s.kind;
}

LinuxIcmp::LinuxIcmp(IcmpSocketKind kind) : kind_(kind) {}

std::unique_ptr<EchoMux> LinuxIcmp::makeMux() const {
    return std::make_unique<IcmpMux>(kind_);
}

EchoReply LinuxIcmp::echo(const QString& host, int payloadSize, int ttl, int timeoutMs) {
    EchoReply reply;
    if (!validRequest(payloadSize, ttl, &reply.error))
        return reply;
    const auto to = resolveIpv4(host);
    if (!to) {
        reply.error = QStringLiteral("cannot resolve %1").arg(host);
        return reply;
    }
    reply.address = dotted(*to);
    OpenedSocket s = openSocket(kind_);
    if (!s.fd) {
        reply.error = s.error;
        return reply;
    }
    if (!setTtl(s.fd.get(), ttl, &reply.error))
        return reply;
    const std::uint16_t id = s.kind == IcmpSocketKind::Raw ? nextRawId() : 0;
    const auto seq = static_cast<std::uint16_t>(randomWord());
    const std::uint64_t cookie = randomWord();
    const auto packet = buildEcho(id, seq, cookie, payloadSize);

    const Clock::time_point sent = Clock::now();
    if (!sendEcho(s.fd.get(), *to, packet, &reply.error))
        return reply;
    const Clock::time_point deadline = sent + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        pollfd pfd{s.fd.get(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, pollTimeoutMs(now, deadline));
        if (ready < 0 && errno != EINTR) {
            reply.error = QStringLiteral("poll failed: %1").arg(errnoText(errno));
            return reply;
        }
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(s.fd.get(), buf.data(), buf.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0)
                break;
            const Clock::time_point at = Clock::now();
            const auto e = parseEcho(buf.data(), std::size_t(n), s.kind, from);
            if (!e || e->from != *to || e->seq != seq ||
                (s.kind == IcmpSocketKind::Raw && e->id != id) ||
                !payloadMatches(*e, cookie, payloadSize))
                continue;
            if (at > deadline)
                break;
            reply.ok = true;
            reply.rttMs = elapsedMs(sent, at);
            return reply;
        }
    }
    reply.error = QString(kEchoTimedOut);
    return reply;
}

struct IcmpMux::Impl {
    struct Job {
        QString host;
        std::optional<std::uint32_t> to;
        QString error; // set when the job fails before it is sent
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
            if (!job.error.isEmpty() || job.to) {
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
            job.to = resolveIpv4(job.host);
            if (!job.to)
                job.error = QStringLiteral("cannot resolve %1").arg(job.host);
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

    Sock* socketFor(int ttl, QString* error) {
        auto it = socks.find(ttl);
        if (it != socks.end())
            return &it->second;
        OpenedSocket s = openSocket(kind);
        if (!s.fd) {
            *error = s.error;
            return nullptr;
        }
        if (!setTtl(s.fd.get(), ttl, error))
            return nullptr;
        const int size = kMuxReceiveBuffer;
        if (::setsockopt(s.fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(s.fd.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        Sock sock;
        sock.fd = std::move(s.fd);
        sock.kind = s.kind;
        sock.id = sock.kind == IcmpSocketKind::Raw ? nextRawId() : 0;
        sock.nextSeq = static_cast<std::uint16_t>(randomWord());
        return &socks.emplace(ttl, std::move(sock)).first->second;
    }

    void start(Job& job, Finished& out) {
        EchoReply reply;
        if (!job.error.isEmpty() || !job.to) {
            reply.error = job.error.isEmpty() ? QStringLiteral("cannot resolve") : job.error;
            finish(out, std::move(job.done), std::move(reply));
            return;
        }
        reply.address = dotted(*job.to);
        Sock* sock = socketFor(job.ttl, &reply.error);
        if (!sock) {
            finish(out, std::move(job.done), std::move(reply));
            return;
        }
        if (sock->inFlight.size() >= 0xffff) {
            reply.error = QStringLiteral("too many requests in flight");
            finish(out, std::move(job.done), std::move(reply));
            return;
        }
        while (sock->inFlight.count(sock->nextSeq))
            ++sock->nextSeq;
        const std::uint16_t seq = sock->nextSeq++;
        const std::uint64_t cookie = randomWord();
        const auto packet = buildEcho(sock->id, seq, cookie, job.payloadSize);
        const Clock::time_point sent = Clock::now();
        if (!sendEcho(sock->fd.get(), *job.to, packet, &reply.error)) {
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
            const auto e = parseEcho(buf.data(), std::size_t(n), sock.kind, from);
            if (!e || (sock.kind == IcmpSocketKind::Raw && e->id != sock.id))
                continue;
            auto it = sock.inFlight.find(e->seq);
            if (it == sock.inFlight.end())
                continue;
            InFlight& f = it->second;
            if (e->from != f.to || !payloadMatches(*e, f.cookie, f.payloadSize))
                continue;
            EchoReply reply;
            reply.address = dotted(f.to);
            if (at <= f.deadline->first) {
                reply.ok = true;
                reply.rttMs = elapsedMs(f.sent, at);
            } else {
                reply.error = QString(kEchoTimedOut);
            }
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
            reply.address = dotted(it->second.to);
            reply.error = QString(kEchoTimedOut);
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
    if (validRequest(payloadSize, ttl, &job.error)) {
        job.to = parseDotted(job.host);
        if (!job.to && job.host.isEmpty())
            job.error = QStringLiteral("cannot resolve an empty host");
    }
    d->submit(std::move(job));
}

int IcmpMux::pending() const {
    return d->pendingCount;
}

} // namespace vc
