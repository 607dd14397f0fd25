/*
 * Sends one ICMP echo request to an IPv4 host and waits for the matching reply until a deadline.
 * echo checks the request, resolves the host, opens a socket of the configured kind and sets its
 * TTL, then sends a packet tagged with an id, a random sequence number and a random cookie. It
 * then alternates between poll and draining recvfrom until a reply matches on source, sequence, id
 * (raw sockets only) and payload. makeMux hands out a multiplexer of the same socket kind.
 */
#include "client/platform/linux/linuxicmp.h"

#include "client/platform/linux/icmpmux.h"
#include "client/platform/linux/icmppacket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace vc {

namespace {

using Clock = icmpsocket::Clock;

// Rounds the time left up to whole milliseconds, so 0.3 ms left gives 1 rather than a zero-timeout
// poll that returns at once. It is capped at 60000 so the int conversion cannot overflow; the
// outer loop simply polls again after the cap.
int pollTimeoutMs(Clock::time_point now, Clock::time_point deadline) {
    if (deadline <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return ms > 60000 ? 60000 : int(ms);
}

} // namespace

LinuxIcmp::LinuxIcmp(IcmpSocketKind kind) : kind_(kind) {}

std::unique_ptr<EchoMux> LinuxIcmp::makeMux() const {
    return std::make_unique<IcmpMux>(kind_);
}

EchoReply LinuxIcmp::echo(const QString& host, int payloadSize, int ttl, int timeoutMs) {
    EchoReply reply;
    if (!icmpsocket::validRequest(payloadSize, ttl, &reply))
        return reply;
    const auto to = icmpsocket::resolve(host);
    if (!to) {
        reply.failure(EchoStatus::Unresolved, QStringLiteral("cannot resolve %1").arg(host));
        return reply;
    }
    reply.address = icmpsocket::dotted(*to);
    const auto s = icmpsocket::open(kind_, &reply);
    if (!s || !icmpsocket::setTtl(s->fd.get(), ttl, &reply))
        return reply;
    const bool raw = s->kind == IcmpSocketKind::Raw;
    // Only raw sockets carry an id chosen here and checked on the reply; other kinds send 0 and
    // the id check is skipped.
    const std::uint16_t id = raw ? icmpsocket::nextRawId() : 0;
    const auto seq = static_cast<std::uint16_t>(icmpsocket::randomWord());
    // Written into the payload and checked by payloadMatches, so a stray reply that happens to
    // share the sequence number is ignored.
    const std::uint64_t cookie = icmpsocket::randomWord();
    const auto packet = icmppacket::buildRequest(id, seq, cookie, payloadSize);

    const Clock::time_point sent = Clock::now();
    if (!icmpsocket::send(s->fd.get(), *to, packet, &reply))
        return reply;
    // A negative time-out counts as zero: the deadline equals the send time, the loop breaks at
    // once and the result is TimedOut.
    const Clock::time_point deadline = sent + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::vector<std::uint8_t> buf(65536);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        pollfd pfd{s->fd.get(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, pollTimeoutMs(now, deadline));
        // EINTR falls through to the drain loop and then to a fresh poll with the shortened
        // timeout.
        if (ready < 0 && errno != EINTR) {
            reply.failure(EchoStatus::Failed,
                          QStringLiteral("poll failed: %1").arg(icmpsocket::errnoText(errno)));
            return reply;
        }
        // Reads every queued datagram before polling again; the first recvfrom failure ends the
        // drain.
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(s->fd.get(), buf.data(), buf.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0)
                break;
            const Clock::time_point at = Clock::now();
            const auto e = icmppacket::parseReply(buf.data(), std::size_t(n), raw);
            if (!e || from.sin_addr.s_addr != *to || e->seq != seq || (raw && e->id != id) ||
                !icmppacket::payloadMatches(*e, cookie, payloadSize))
                continue;
            // A matching reply that arrived after the deadline is still reported as a time-out.
            if (at > deadline)
                break;
            reply.success(icmpsocket::elapsedMs(sent, at));
            return reply;
        }
    }
    reply.failure(EchoStatus::TimedOut, QStringLiteral("timed out"));
    return reply;
}

} // namespace vc
