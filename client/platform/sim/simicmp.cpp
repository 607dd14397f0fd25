/*
 * Answers echo requests from a script. Each call counts the request under its trimmed, lowercased
 * text and checks the payload and TTL. It then resolves the host as a dotted quad, "localhost" or
 * a name set with setAddress. The round-trip time comes from the name's script, else the address's
 * script, else 1 ms for loopback.
 */
#include "client/platform/sim/simicmp.h"

#include "client/platform/sim/simmachine.h"

namespace vc {

void SimIcmp::setRtt(const QString& host, std::uint32_t rttMs) {
    std::lock_guard lock(mutex_);
    script_.insert(host.toLower(), rttMs);
}

void SimIcmp::setTimeout(const QString& host) {
    std::lock_guard lock(mutex_);
    script_.insert(host.toLower(), std::nullopt);
}

void SimIcmp::setAddress(const QString& name, const QString& address) {
    std::lock_guard lock(mutex_);
    names_.insert(name.toLower(), address);
}

int SimIcmp::echoCount(const QString& host) const {
    std::lock_guard lock(mutex_);
    return counts_.value(host.toLower());
}

EchoReply SimIcmp::echo(const QString& host, int payloadSize, int ttl, int timeoutMs) {
    std::lock_guard lock(mutex_);
    const QString key = host.trimmed().toLower();
    // Counted before any check, so invalid and unresolved requests count too.
    ++counts_[key];
    EchoReply reply;
    if (payloadSize < 0 || payloadSize > 65500 || ttl < 1 || ttl > 255) {
        reply.failure(EchoStatus::Invalid, QStringLiteral("invalid request"));
        return reply;
    }
    QString address;
    if (SimMachine::toNet(key))
        address = key;
    else if (key == QLatin1String("localhost"))
        address = QStringLiteral("127.0.0.1");
    else
        address = names_.value(key);
    if (!SimMachine::toNet(address)) {
        reply.failure(EchoStatus::Unresolved, QStringLiteral("cannot resolve %1").arg(host));
        return reply;
    }
    reply.address = address;
    std::optional<std::uint32_t> rtt;
    if (script_.contains(key))
        rtt = script_.value(key);
    else if (script_.contains(address))
        rtt = script_.value(address);
    else if (address.startsWith(QLatin1String("127.")))
        rtt = 1;
    // A reply slower than the time-out fails: an rtt of 50 with timeoutMs 40 times out. A negative
    // timeoutMs always times out.
    if (!rtt || timeoutMs < 0 || *rtt > std::uint32_t(timeoutMs)) {
        reply.failure(EchoStatus::TimedOut, QStringLiteral("timed out"));
        return reply;
    }
    reply.success(*rtt);
    return reply;
}

} // namespace vc
