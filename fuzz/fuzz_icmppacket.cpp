#include "client/platform/linux/icmppacket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pk = vc::icmppacket;

namespace {

std::uint64_t word(const std::uint8_t* data, std::size_t size, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | (at + std::size_t(i) < size ? data[at + std::size_t(i)] : 0);
    return v;
}

// A parsed reply lies inside the datagram and ends with it.
void checkInside(const pk::Reply& r, const std::uint8_t* data, std::size_t size) {
    if (r.payloadSize < 0 || r.payload < data || r.payload + r.payloadSize != data + size)
        std::abort();
}

} // namespace

// Any datagram, as either socket kind delivers it: parsed or refused, never read
// past its end. And a request built from the input's first bytes comes back
// whole when it is answered: valid checksum, same key, same payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t cookie = word(data, size, 0, 8);
    for (const bool withIp : {false, true}) {
        if (const auto r = pk::parseReply(data, size, withIp)) {
            checkInside(*r, data, size);
            pk::payloadMatches(*r, cookie, r->payloadSize);
        }
    }

    const auto id = static_cast<std::uint16_t>(word(data, size, 8, 2));
    const auto seq = static_cast<std::uint16_t>(word(data, size, 10, 2));
    const int payloadSize = int(size % 1500);
    std::vector<std::uint8_t> packet = pk::buildRequest(id, seq, cookie, payloadSize);
    if (packet.size() != std::size_t(pk::kHeaderSize + payloadSize) ||
        packet[0] != pk::kEchoRequest || pk::checksum(packet.data(), packet.size()) != 0)
        std::abort();
    // The peer answers with the type changed: a ping socket hands over the ICMP
    // message, a raw one the IP header too.
    packet[0] = pk::kEchoReply;
    std::vector<std::uint8_t> withHeader(20, 0);
    withHeader[0] = 0x45;
    withHeader.insert(withHeader.end(), packet.begin(), packet.end());
    for (const auto& [bytes, withIp] : {std::pair{&packet, false}, std::pair{&withHeader, true}}) {
        const auto r = pk::parseReply(bytes->data(), bytes->size(), withIp);
        if (!r || r->id != id || r->seq != seq || !pk::payloadMatches(*r, cookie, payloadSize) ||
            (payloadSize > 0 && pk::payloadMatches(*r, cookie + 1, payloadSize)))
            std::abort();
    }
    return 0;
}
