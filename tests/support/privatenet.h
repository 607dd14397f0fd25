#pragma once

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/capability.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace vctest {

// Addresses inside the private network that never answer: 10.99.0.2 onwards.
inline std::string deadAddress(int i) {
    return "10.99.0." + std::to_string(2 + i);
}

// Runs `inside` on a thread of its own that has entered a new network
// namespace: loopback up, and a veth link (10.99.0.1/24) whose peer holds no
// address, with permanent neighbour entries for `deadCount` addresses from
// deadAddress(0) on, so echoes to them leave and never come back. Threads and
// sockets made inside stay in that namespace; nothing reaches the host's
// network. Returns an empty text on success, else why it could not be set up.
inline std::string runInPrivateNet(const std::function<void()>& inside, int deadCount = 1,
                                   bool allowPingSockets = false) {
    std::string why;
    std::thread t([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
            return;
        }
        // system() forks from this thread, so `ip` runs in the new namespace.
        const std::string script =
            "ip link set lo up && ip link add vcp0 type veth peer name vcp1 && "
            "ip link set vcp1 address 02:00:00:00:00:02 && "
            "ip addr add 10.99.0.1/24 dev vcp0 && ip link set vcp0 up && ip link set vcp1 up && "
            "i=2; while [ $i -lt " +
            std::to_string(2 + deadCount) +
            " ]; do ip neigh replace 10.99.0.$i lladdr 02:00:00:00:00:02 dev vcp0 nud permanent "
            "|| exit 1; i=$((i+1)); done";
        if (std::system(("(" + script + ") >/dev/null 2>&1").c_str()) != 0) {
            why = "cannot set up the private network with ip(8)";
            return;
        }
        if (allowPingSockets &&
            std::system("echo '0 2147483647' > /proc/sys/net/ipv4/ping_group_range") != 0) {
            why = "cannot allow ping sockets";
            return;
        }
        inside();
    });
    t.join();
    return why;
}

// Takes CAP_NET_RAW from the calling thread only.
inline bool dropNetRawForThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace vctest
