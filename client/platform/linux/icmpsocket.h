#pragma once

#include "client/platform/icmp.h"
#include "client/platform/linux/posixfile.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace vc {

// How echo requests leave the machine. Auto takes a ping socket
// (SOCK_DGRAM/IPPROTO_ICMP) when net.ipv4.ping_group_range admits the process,
// else a raw socket (needs CAP_NET_RAW).
enum class IcmpSocketKind { Auto, Ping, Raw };

// The kind Auto gets here and now, or nothing when neither is allowed; the
// reason is put in `why` then.
std::optional<IcmpSocketKind> probeIcmpSocketKind(QString* why = nullptr);

// The socket calls the blocking prober and the multiplexer share. Functions
// that can fail put the status and its text into `reply`.
namespace icmpsocket {

using Clock = std::chrono::steady_clock;

struct Opened {
    UniqueFd fd;
    IcmpSocketKind kind = IcmpSocketKind::Auto;
};

// A non-blocking socket of the kind asked for; a raw one sees echo replies only.
std::optional<Opened> open(IcmpSocketKind want, EchoReply* reply);
bool setTtl(int fd, int ttl, EchoReply* reply);
bool send(int fd, std::uint32_t to, const std::vector<std::uint8_t>& packet, EchoReply* reply);
// Size and TTL within what an IPv4 echo can carry.
bool validRequest(int payloadSize, int ttl, EchoReply* reply);

// A dotted address as it is, nothing for anything else.
std::optional<std::uint32_t> parseDotted(const QString& host);
// A dotted address, else the system resolver's first IPv4 address.
std::optional<std::uint32_t> resolve(const QString& host);
QString dotted(std::uint32_t netOrder);

std::uint64_t randomWord();
// Raw sockets see each other's replies: every sender takes its own identifier.
std::uint16_t nextRawId();
std::uint32_t elapsedMs(Clock::time_point from, Clock::time_point to);
QString errnoText(int error);

} // namespace icmpsocket
} // namespace vc
