#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vc {

// Echo messages as they go on the wire: no sockets, no system calls, so every
// byte a socket hands over can be checked here (and fuzzed).
namespace icmppacket {

inline constexpr int kHeaderSize = 8;
// An IPv4 datagram holds at most 65535 bytes: 20 of IP header, 8 of ICMP header.
inline constexpr int kMaxPayload = 65535 - 20 - kHeaderSize;
inline constexpr std::uint8_t kEchoReply = 0;
inline constexpr std::uint8_t kEchoRequest = 8;

// The Internet checksum (one's complement sum of 16-bit words).
std::uint16_t checksum(const std::uint8_t* data, std::size_t size);

// An echo request: the payload starts with the cookie (as much of it as fits),
// then counts up; the checksum is filled in. `payloadSize` must be within
// 0..kMaxPayload.
std::vector<std::uint8_t> buildRequest(std::uint16_t id, std::uint16_t seq, std::uint64_t cookie,
                                       int payloadSize);
// The same into `into`, whose room is kept from one request to the next.
void buildRequest(std::vector<std::uint8_t>& into, std::uint16_t id, std::uint16_t seq,
                  std::uint64_t cookie, int payloadSize);

struct Reply {
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
    const std::uint8_t* payload = nullptr; // into the datagram given to parseReply
    int payloadSize = 0;
};

// An echo reply in a datagram as the socket kind delivers it: raw sockets give
// the IP header too, ping sockets only the ICMP message. Nothing for anything
// else or anything cut short.
std::optional<Reply> parseReply(const std::uint8_t* data, std::size_t size, bool withIpHeader);

// The reply carries the payload that buildRequest made with this cookie and size.
bool payloadMatches(const Reply& reply, std::uint64_t cookie, int payloadSize);

} // namespace icmppacket
} // namespace vc
