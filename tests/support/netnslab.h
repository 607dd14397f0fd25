#pragma once

// A small network inside a private network namespace, for the tests and the
// benchmark of the netlink routing backend. Plain ioctls and one hand-built
// rtnetlink message, so the set-up does not depend on the code under test.
//
//   vc-lan0  192.168.77.100/24, veth to vc-lan1 (no address), default route via
//            192.168.77.1 (metric 100) with a permanent ARP entry for it
//   vc-tun0  TUN, 10.77.0.2/32, held open by this object
//
// Nothing here may run before enterPrivateNetworkNamespace() has succeeded.

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/veth.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace netnslab {

inline constexpr const char* kLan = "vc-lan0";
inline constexpr const char* kLanPeer = "vc-lan1";
inline constexpr const char* kTun = "vc-tun0";
inline constexpr const char* kLanAddress = "192.168.77.100";
inline constexpr const char* kLanMask = "255.255.255.0";
inline constexpr const char* kGateway = "192.168.77.1";
inline constexpr const char* kTunAddress = "10.77.0.2";
inline constexpr unsigned kDefaultMetric = 100;

// Whether main got the process into its own namespace, and why not.
struct NamespaceState {
    bool entered = false;
    std::string why;
};
inline NamespaceState& namespaceState() {
    static NamespaceState state;
    return state;
}

// Moves this process into a new, empty network namespace: as root directly,
// otherwise inside a new user namespace. Call first thing in main, while the
// process has one thread.
inline bool enterPrivateNetworkNamespace(std::string* why) {
    if (unshare(CLONE_NEWNET) == 0)
        return true;
    const int rootError = errno;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        return true;
    }
    if (why)
        *why = std::string("unshare(CLONE_NEWNET): ") + std::strerror(rootError) +
               "; with a user namespace: " + std::strerror(errno);
    return false;
}

// Another empty namespace inside the private one, so each test starts clean.
inline bool freshNamespace() {
    return namespaceState().entered && unshare(CLONE_NEWNET) == 0;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(m_fd, o.m_fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

inline std::uint32_t ip(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

inline ifreq interfaceRequest(const char* name) {
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    return ifr;
}

inline sockaddr ipv4(const char* dotted) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = ip(dotted);
    sockaddr out{};
    std::memcpy(&out, &in, sizeof in);
    return out;
}

// Interface ioctls on a control socket `ctl`; false with errno set on failure.
inline bool setLinkUp(int ctl, const char* name) {
    ifreq ifr = interfaceRequest(name);
    if (::ioctl(ctl, SIOCGIFFLAGS, &ifr) < 0)
        return false;
    ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP);
    return ::ioctl(ctl, SIOCSIFFLAGS, &ifr) == 0;
}

inline bool setLinkAddress(int ctl, const char* name, const char* address, const char* mask) {
    ifreq ifr = interfaceRequest(name);
    ifr.ifr_addr = ipv4(address);
    if (::ioctl(ctl, SIOCSIFADDR, &ifr) < 0)
        return false;
    ifr.ifr_netmask = ipv4(mask);
    return ::ioctl(ctl, SIOCSIFNETMASK, &ifr) == 0;
}

// A TUN device without packet information; closed fd when not permitted.
inline Fd openTun(const char* name, int extraFlags = 0) {
    Fd tun(::open("/dev/net/tun", O_RDWR | O_CLOEXEC | extraFlags));
    if (!tun.ok())
        return tun;
    ifreq ifr = interfaceRequest(name);
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (::ioctl(tun.get(), TUNSETIFF, &ifr) < 0)
        return Fd();
    return tun;
}

class Lab {
public:
    // Empty when the network is up, else what failed.
    std::string setUp() {
        m_ctl = Fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!m_ctl.ok())
            return errorText("socket");
        if (!setLinkUp(m_ctl.get(), "lo"))
            return errorText("lo up");
        if (!addVeth(kLan, kLanPeer))
            return errorText("veth");
        if (!setLinkAddress(m_ctl.get(), kLan, kLanAddress, kLanMask) ||
            !setLinkUp(m_ctl.get(), kLan) || !setLinkUp(m_ctl.get(), kLanPeer))
            return errorText("vc-lan0");
        if (!addGatewayNeighbour())
            return errorText("arp entry");
        if (!addDefaultRoute())
            return errorText("default route");
        m_tun = openTun(kTun);
        if (!m_tun.ok())
            return errorText("/dev/net/tun");
        if (!setLinkAddress(m_ctl.get(), kTun, kTunAddress, "255.255.255.255") ||
            !setLinkUp(m_ctl.get(), kTun))
            return errorText("vc-tun0");
        return {};
    }

    static unsigned index(const char* name) { return if_nametoindex(name); }

private:
    static std::string errorText(const char* step) {
        return std::string(step) + ": " + std::strerror(errno);
    }

    bool addGatewayNeighbour() {
        ifreq hw = interfaceRequest(kLanPeer);
        if (::ioctl(m_ctl.get(), SIOCGIFHWADDR, &hw) < 0)
            return false;
        arpreq arp{};
        arp.arp_pa = ipv4(kGateway);
        arp.arp_ha = hw.ifr_hwaddr;
        arp.arp_flags = ATF_COM | ATF_PERM;
        std::strncpy(arp.arp_dev, kLan, sizeof arp.arp_dev - 1);
        return ::ioctl(m_ctl.get(), SIOCSARP, &arp) == 0;
    }

    bool addDefaultRoute() {
        rtentry rt{};
        rt.rt_dst = ipv4("0.0.0.0");
        rt.rt_genmask = ipv4("0.0.0.0");
        rt.rt_gateway = ipv4(kGateway);
        rt.rt_flags = RTF_UP | RTF_GATEWAY;
        rt.rt_metric = short(kDefaultMetric + 1); // the ioctl stores metric - 1
        char dev[IFNAMSIZ] = {};
        std::strncpy(dev, kLan, IFNAMSIZ - 1);
        rt.rt_dev = dev;
        return ::ioctl(m_ctl.get(), SIOCADDRT, &rt) == 0;
    }

    // RTM_NEWLINK with a veth link-info; no ioctl makes a veth pair.
    static bool addVeth(const char* name, const char* peer) {
        std::vector<char> msg(NLMSG_SPACE(sizeof(ifinfomsg)));
        const auto put = [&msg](unsigned short type, const void* data, std::size_t len) {
            const std::size_t at = msg.size();
            msg.resize(at + RTA_SPACE(len));
            rtattr attr{};
            attr.rta_type = type;
            attr.rta_len = static_cast<unsigned short>(RTA_LENGTH(len));
            std::memcpy(msg.data() + at, &attr, sizeof attr);
            if (len)
                std::memcpy(msg.data() + at + RTA_LENGTH(0), data, len);
            return at;
        };
        const auto close = [&msg](std::size_t at) {
            rtattr attr{};
            std::memcpy(&attr, msg.data() + at, sizeof attr);
            attr.rta_len = static_cast<unsigned short>(msg.size() - at);
            std::memcpy(msg.data() + at, &attr, sizeof attr);
        };
        put(IFLA_IFNAME, name, std::strlen(name) + 1);
        const std::size_t linkinfo = put(IFLA_LINKINFO, nullptr, 0);
        put(IFLA_INFO_KIND, "veth", 5);
        const std::size_t data = put(IFLA_INFO_DATA, nullptr, 0);
        const std::size_t peerInfo = put(VETH_INFO_PEER, nullptr, 0);
        msg.resize(msg.size() + sizeof(ifinfomsg)); // the peer's own (empty) header
        put(IFLA_IFNAME, peer, std::strlen(peer) + 1);
        close(peerInfo);
        close(data);
        close(linkinfo);

        nlmsghdr hdr{};
        hdr.nlmsg_len = static_cast<std::uint32_t>(msg.size());
        hdr.nlmsg_type = RTM_NEWLINK;
        hdr.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
        hdr.nlmsg_seq = 1;
        std::memcpy(msg.data(), &hdr, sizeof hdr);

        Fd sock(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
        if (!sock.ok() || ::send(sock.get(), msg.data(), msg.size(), 0) < 0)
            return false;
        char reply[4096];
        const ssize_t n = ::recv(sock.get(), reply, sizeof reply, 0);
        if (n < ssize_t(NLMSG_LENGTH(sizeof(nlmsgerr))))
            return false;
        nlmsgerr err{};
        std::memcpy(&err, reply + NLMSG_HDRLEN, sizeof err);
        errno = -err.error;
        return err.error == 0;
    }

    Fd m_ctl;
    Fd m_tun;
};

} // namespace netnslab
