/*
 * Builds ICMP echo requests byte by byte and reads replies, with no socket involved. buildRequest
 * writes the identifier and sequence big-endian, an eight-byte cookie at the start of the payload,
 * a counting filler after it, and then the checksum. parseReply can skip an IPv4 header and
 * returns a payload pointer into the caller's buffer. payloadMatches rebuilds the cookie prefix
 * and compares it against that pointer, so the buffer must outlive the Reply.
 */
#include "client/platform/linux/icmppacket.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vc::icmppacket {

namespace {

constexpr int kCookieSize = 8;

// Little-endian: byte i holds bits 8i..8i+7. A payload shorter than eight bytes therefore carries
// only the cookie's low bytes, and payloadMatches rebuilds it the same way.
void putCookie(std::uint8_t* out, std::uint64_t cookie, int size) {
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(cookie >> (8 * i));
}

} // namespace

// Words are read big-endian, and an odd last byte counts as the high half of a zero-padded word.
// Carries are folded back in before inverting: a sum of 0x1fffe folds to 0xffff and returns 0.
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

void buildRequest(std::vector<std::uint8_t>& p, std::uint16_t id, std::uint16_t seq,
                  std::uint64_t cookie, int payloadSize) {
    // Out-of-range sizes are clamped here rather than refused.
    payloadSize = std::clamp(payloadSize, 0, kMaxPayload);
    // assign zeroes every byte, so the checksum field is still zero when the sum is taken, as the
    // algorithm requires.
    p.assign(std::size_t(kHeaderSize + payloadSize), 0);
    p[0] = kEchoRequest;
    p[4] = static_cast<std::uint8_t>(id >> 8);
    p[5] = static_cast<std::uint8_t>(id);
    p[6] = static_cast<std::uint8_t>(seq >> 8);
    p[7] = static_cast<std::uint8_t>(seq);
    const int cookieBytes = std::min(payloadSize, kCookieSize);
    putCookie(p.data() + kHeaderSize, cookie, cookieBytes);
    // Filler bytes hold their own index truncated to a byte; position 300, for example, holds 44.
    for (int i = cookieBytes; i < payloadSize; ++i)
        p[std::size_t(kHeaderSize + i)] = static_cast<std::uint8_t>(i);
    // Ping sockets fill in the checksum themselves; raw ones send what we give.
    const std::uint16_t sum = checksum(p.data(), p.size());
    p[2] = static_cast<std::uint8_t>(sum >> 8);
    p[3] = static_cast<std::uint8_t>(sum);
}

std::vector<std::uint8_t> buildRequest(std::uint16_t id, std::uint16_t seq, std::uint64_t cookie,
                                       int payloadSize) {
    std::vector<std::uint8_t> p;
    buildRequest(p, id, seq, cookie, payloadSize);
    return p;
}

std::optional<Reply> parseReply(const std::uint8_t* data, std::size_t size, bool withIpHeader) {
    std::size_t offset = 0;
    if (withIpHeader) {
        if (size < 20 || (data[0] >> 4) != 4)
            return std::nullopt;
        // The IHL nibble counts 32-bit words: 5 gives 20 bytes and 15 gives 60. A value below 5 is
        // malformed and rejected next.
        offset = std::size_t(data[0] & 0x0f) * 4;
        if (offset < 20)
            return std::nullopt;
    }
    if (size < offset + kHeaderSize)
        return std::nullopt;
    const std::uint8_t* icmp = data + offset;
    if (icmp[0] != kEchoReply || icmp[1] != 0)
        return std::nullopt;
    Reply r;
    r.id = static_cast<std::uint16_t>(icmp[4] << 8 | icmp[5]);
    r.seq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
    r.payload = icmp + kHeaderSize;
    r.payloadSize = int(size - offset - kHeaderSize);
    return r;
}

bool payloadMatches(const Reply& reply, std::uint64_t cookie, int payloadSize) {
    if (reply.payloadSize != payloadSize)
        return false;
    std::array<std::uint8_t, kCookieSize> expected{};
    const int n = std::min(payloadSize, kCookieSize);
    putCookie(expected.data(), cookie, n);
    // With a zero-byte payload there is no cookie to compare, so the size match alone decides.
    // Bytes past the cookie are never checked.
    return n == 0 || std::memcmp(expected.data(), reply.payload, std::size_t(n)) == 0;
}

} // namespace vc::icmppacket
