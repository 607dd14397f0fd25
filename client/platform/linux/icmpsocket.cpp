/*
 * Wraps the socket calls that the echo code shares. open picks a ping or raw ICMP socket, and
 * setTtl and send report any failure through an EchoReply as a status with text. validRequest
 * checks size and TTL bounds. Host strings become network-order IPv4 words through parseDotted or
 * the local resolver, and dotted turns them back. randomWord and nextRawId hand out values from
 * process-wide state guarded by a mutex or an atomic, so they can be called from several threads.
 */
#include "client/platform/linux/icmpsocket.h"

#include "client/platform/linux/icmppacket.h"
#include "client/platform/linux/linuxidentity.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

namespace vc {

namespace {

// ICMP_FILTER of <linux/icmp.h>, which clashes with the libc headers.
constexpr int kIcmpFilterOption = 1;

} // namespace

namespace icmpsocket {

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Auto tries the ping socket first and falls back to raw only when that fails. It keeps the ping
// errno so that a double refusal names both reasons.
std::optional<Opened> open(IcmpSocketKind want, EchoReply* reply) {
    // Records NoFacility in `reply` and yields nullopt, so each refusal branch can return it
    // directly; `reply` must not be null.
    const auto refused = [reply](const QString& why) {
        reply->failure(EchoStatus::NoFacility, kNoIcmpFacility + why);
        return std::nullopt;
    };
    int pingError = 0;
    if (want != IcmpSocketKind::Raw) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0)
            return Opened{UniqueFd(fd), IcmpSocketKind::Ping};
        pingError = errno;
        if (want == IcmpSocketKind::Ping)
            return refused(QStringLiteral("ping socket refused: %1 (see net.ipv4.ping_group_range)")
                               .arg(errnoText(pingError)));
    }
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        const int rawError = errno;
        if (want == IcmpSocketKind::Raw)
            return refused(QStringLiteral("raw ICMP socket refused: %1 (needs CAP_NET_RAW)")
                               .arg(errnoText(rawError)));
        return refused(QStringLiteral("ping socket: %1 (see net.ipv4.ping_group_range); raw "
                                      "socket: %2 (needs CAP_NET_RAW)")
                           .arg(errnoText(pingError), errnoText(rawError)));
    }
    // A raw socket sees every ICMP message of the host; keep only echo replies.
    const std::uint32_t filter = ~(1u << icmppacket::kEchoReply);
    ::setsockopt(fd, SOL_RAW, kIcmpFilterOption, &filter, sizeof filter);
    return Opened{UniqueFd(fd), IcmpSocketKind::Raw};
}

bool setTtl(int fd, int ttl, EchoReply* reply) {
    if (::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0)
        return true;
    reply->failure(EchoStatus::Failed,
                   QStringLiteral("cannot set TTL %1: %2").arg(ttl).arg(errnoText(errno)));
    return false;
}

bool send(int fd, std::uint32_t to, const std::vector<std::uint8_t>& packet, EchoReply* reply) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = to;
    // Retries only on EINTR. A partial write ends in Failed, and any other errno ends in a
    // failure; ENETUNREACH and EHOSTUNREACH map to Unreachable.
    for (;;) {
        const ssize_t n = ::sendto(fd, packet.data(), packet.size(), 0,
                                   reinterpret_cast<const sockaddr*>(&sin), sizeof sin);
        if (n == ssize_t(packet.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n >= 0) {
            reply->failure(EchoStatus::Failed, QStringLiteral("send cut short"));
            return false;
        }
        const int error = errno;
        const bool noWay = error == ENETUNREACH || error == EHOSTUNREACH;
        reply->failure(noWay ? EchoStatus::Unreachable : EchoStatus::Failed,
                       QStringLiteral("send failed: %1").arg(errnoText(error)));
        return false;
    }
}

bool validRequest(int payloadSize, int ttl, EchoReply* reply) {
    if (payloadSize < 0 || payloadSize > icmppacket::kMaxPayload) {
        reply->failure(EchoStatus::Invalid,
                       QStringLiteral("payload size %1 out of range").arg(payloadSize));
        return false;
    }
    // The IP header's TTL is a single byte, and 0 is refused as well.
    if (ttl < 1 || ttl > 255) {
        reply->failure(EchoStatus::Invalid, QStringLiteral("TTL %1 out of range").arg(ttl));
        return false;
    }
    return true;
}

std::optional<std::uint32_t> parseDotted(const QString& host) {
    // inet_pton's form: four decimal parts of at most 255, no leading zeros.
    std::uint32_t address = 0;
    int part = 0;
    int digits = 0;
    int value = 0;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            // A zero followed by another digit is a leading zero: "0" alone passes, but "00" and
            // "012" do not.
            if (digits == 1 && value == 0)
                return std::nullopt;
            value = value * 10 + (u - u'0');
            if (value > 255)
                return std::nullopt;
            ++digits;
        } else if (u == u'.' && digits > 0 && part < 3) {
            address = address << 8 | std::uint32_t(value);
            ++part;
            digits = 0;
            value = 0;
        } else {
            return std::nullopt;
        }
    }
    if (part != 3 || digits == 0)
        return std::nullopt;
    return htonl(address << 8 | std::uint32_t(value));
}

// Surrounding whitespace is dropped. The resolver's answer is used only if it is itself a valid
// dotted IPv4 string.
std::optional<std::uint32_t> resolve(const QString& host) {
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

QString dotted(std::uint32_t netOrder) {
    char buf[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = netOrder;
    ::inet_ntop(AF_INET, &a, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// One generator, seeded once from random_device; the mutex serialises calls, since concurrent
// calls on one engine would race.
std::uint64_t randomWord() {
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    return engine();
}

// Starts at a random value and wraps modulo 65536, so within this process an identifier repeats
// only after 65536 calls.
std::uint16_t nextRawId() {
    static std::atomic<std::uint16_t> next{static_cast<std::uint16_t>(randomWord())};
    return next.fetch_add(1);
}

// A negative span, where `to` precedes `from`, is clamped to 0.
std::uint32_t elapsedMs(Clock::time_point from, Clock::time_point to) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return ms < 0 ? 0 : static_cast<std::uint32_t>(ms);
}

} // namespace icmpsocket

// Opens a socket only to learn which kind Auto gets, and discards it on return. `why` is written
// only on failure, and only when it is non-null.
std::optional<IcmpSocketKind> probeIcmpSocketKind(QString* why) {
    EchoReply reply;
    const auto s = icmpsocket::open(IcmpSocketKind::Auto, &reply);
    if (!s) {
        if (why)
            *why = reply.error;
        return std::nullopt;
    }
    return s->kind;
}

} // namespace vc
