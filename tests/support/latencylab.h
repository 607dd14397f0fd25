/*
 * setUp configures the namespace step by step and starts one responder thread last. run() waits on
 * the TUN and a stop eventfd and hands each read packet to take(), which queues an echo reply due
 * after the destination's delay; due replies are written earliest first. setDelay runs on the
 * caller's thread and shares only the delay map with the responder, under the mutex; the reply
 * queue and the TUN reads and writes stay on the thread. The destructor signals the eventfd and
 * joins, so the thread stops before the members it uses go away.
 */
#pragma once

// Lines with real latencies, for the tests and benchmarks of the probes: an
// echo responder on a TUN device that answers every address of 10.201.0.0/16
// after a delay of that address's own. Addresses without a delay stay silent.
// Everything happens inside the private network namespace that the caller has
// entered before setUp(); nothing reaches the host's network.
//
//   vc-lat0  TUN, 10.200.0.1/32, route 10.201.0.0/16 into it; lo up

#include "client/platform/linux/icmppacket.h"
#include "tests/support/netnslab.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace latencylab {

inline constexpr const char* kDevice = "vc-lat0";
inline constexpr const char* kDeviceAddress = "10.200.0.1";

// The address of line `i` (0 upwards): 10.201.<i / 250>.<i % 250 + 1>.
inline std::string lineAddress(int i) {
    return "10.201." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

class Lab {
public:
    Lab() = default;
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;
    // Only a started thread is signalled and joined; one written count makes the stop descriptor
    // readable and wakes ppoll.
    ~Lab() {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_stop.get(), &one, sizeof one);
            m_thread.join();
        }
    }

    // Empty when the responder runs, else what failed.
    std::string setUp() {
        netnslab::Fd ctl(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!ctl.ok())
            return errorText("socket");
        if (!netnslab::setLinkUp(ctl.get(), "lo"))
            return errorText("lo up");
        // Opened non-blocking so that run() can keep reading until the device has nothing left.
        m_tun = netnslab::openTun(kDevice, O_NONBLOCK);
        if (!m_tun.ok())
            return errorText("/dev/net/tun");
        if (!netnslab::setLinkAddress(ctl.get(), kDevice, kDeviceAddress, "255.255.255.255") ||
            !netnslab::setLinkUp(ctl.get(), kDevice))
            return errorText(kDevice);
        // Without this route, echo requests to the line addresses would not reach the TUN.
        if (!addRoute(ctl.get()))
            return errorText("route");
        // The thread starts only after every step succeeded, so an early error return leaves
        // nothing for the destructor to join.
        m_stop = netnslab::Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!m_stop.ok())
            return errorText("eventfd");
        m_thread = std::thread([this] { run(); });
        return {};
    }

    // Line `i` answers after `ms` milliseconds; a negative delay silences it.
    void setDelay(int i, int ms) {
        // Locked because take() reads the map on the responder thread; a change affects requests
        // read afterwards, not replies already queued.
        std::lock_guard lock(m_mutex);
        if (ms < 0)
            m_delays.erase(netnslab::ip(lineAddress(i).c_str()));
        else
            m_delays[netnslab::ip(lineAddress(i).c_str())] = ms;
    }
    int answered() const { return m_answered; }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        std::uint64_t order;
        std::vector<std::uint8_t> packet;
        bool operator>(const Pending& o) const {
            // Ties on due time fall back to arrival order; with std::greater as the comparison,
            // the queue's top is the earliest reply.
            return due != o.due ? due > o.due : order > o.order;
        }
    };

    static std::string errorText(const char* step) {
        return std::string(step) + ": " + std::strerror(errno);
    }

    static bool addRoute(int ctl) {
        rtentry rt{};
        rt.rt_dst = netnslab::ipv4("10.201.0.0");
        rt.rt_genmask = netnslab::ipv4("255.255.0.0");
        rt.rt_flags = RTF_UP;
        char dev[IFNAMSIZ] = {};
        std::strncpy(dev, kDevice, IFNAMSIZ - 1);
        rt.rt_dev = dev;
        return ::ioctl(ctl, SIOCADDRT, &rt) == 0;
    }

    static void putChecksum(std::uint8_t* at, std::uint16_t sum) {
        at[0] = static_cast<std::uint8_t>(sum >> 8);
        at[1] = static_cast<std::uint8_t>(sum);
    }

    // The echo reply to an echo request to a line that has a delay.
    void take(const std::uint8_t* data, std::size_t size, Clock::time_point now) {
        // Needs room for a 20-byte IPv4 header and an 8-byte ICMP header, version 4 and protocol 1
        // (ICMP); the real header length comes from the IHL field, and the ICMP type must be 8, an
        // echo request.
        if (size < 28 || (data[0] >> 4) != 4 || data[9] != 1)
            return;
        const std::size_t header = std::size_t(data[0] & 0x0f) * 4;
        if (header < 20 || size < header + 8 || data[header] != 8)
            return;
        std::uint32_t to = 0;
        // The destination's raw bytes from offset 16 are the key looked up in the delay map.
        std::memcpy(&to, data + 16, 4);
        int delayMs = 0;
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_delays.find(to);
            if (it == m_delays.end())
                return;
            delayMs = it->second;
        }
        // The reply is the request with source and destination swapped, TTL 64 and type 0, and
        // each checksum zeroed before it is recomputed; identifier, sequence and payload stay as
        // sent.
        std::vector<std::uint8_t> reply(data, data + size);
        std::swap_ranges(reply.begin() + 12, reply.begin() + 16, reply.begin() + 16);
        reply[8] = 64;
        putChecksum(&reply[10], 0);
        putChecksum(&reply[10], vc::icmppacket::checksum(reply.data(), header));
        reply[header] = 0;
        putChecksum(&reply[header + 2], 0);
        putChecksum(&reply[header + 2],
                    vc::icmppacket::checksum(reply.data() + header, size - header));
        m_pending.push({now + std::chrono::milliseconds(delayMs), m_order++, std::move(reply)});
    }

    void run() {
        std::vector<std::uint8_t> buf(65536);
        for (;;) {
            timespec wait{};
            // With nothing queued ppoll waits without limit; otherwise it waits until the earliest
            // due time, clamped to zero when overdue: 2.5 ms left gives 0 s and 2500000 ns.
            const bool timed = !m_pending.empty();
            if (timed) {
                const auto ns =
                    std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               m_pending.top().due - Clock::now())
                                               .count());
                wait.tv_sec = time_t(ns / 1000000000);
                wait.tv_nsec = long(ns % 1000000000);
            }
            pollfd fds[2] = {{m_tun.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
            // Any poll error other than EINTR ends the thread.
            if (::ppoll(fds, 2, timed ? &wait : nullptr, nullptr) < 0 && errno != EINTR)
                return;
            // Stop wins over pending work: replies still queued are dropped on shutdown.
            if (fds[1].revents & POLLIN)
                return;
            // All packets drained in one wake share this arrival time.
            const Clock::time_point now = Clock::now();
            if (fds[0].revents & POLLIN) {
                ssize_t n;
                while ((n = ::read(m_tun.get(), buf.data(), buf.size())) > 0)
                    take(buf.data(), std::size_t(n), now);
            }
            // Due times are checked against a fresh clock reading; a failed or short write is
            // still popped but not counted in m_answered.
            while (!m_pending.empty() && m_pending.top().due <= Clock::now()) {
                const auto& p = m_pending.top().packet;
                if (::write(m_tun.get(), p.data(), p.size()) == ssize_t(p.size()))
                    ++m_answered;
                m_pending.pop();
            }
        }
    }

    netnslab::Fd m_tun;
    netnslab::Fd m_stop;
    std::mutex m_mutex;
    std::unordered_map<std::uint32_t, int> m_delays;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> m_pending;
    std::uint64_t m_order = 0;
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

} // namespace latencylab
