// Installs and deletes N game routes through the client's route code on the
// netlink backend, and the same routes with `ip -batch`, inside a private
// network namespace (the `ip` child inherits it). One line per figure.

#include "bench/benchstats.h"
#include "client/base/appstate.h"
#include "client/platform/linux/netlinkroutetable.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"
#include "tests/support/memregistry.h"
#include "tests/support/netnslab.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 5; // medians over these, with min and max

// Milliseconds with fractions, on the steady clock, so a change to the wall clock does not touch
// the figures.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One distinct /24 per index below 65536: i = 300 gives 10.1.44.0.
std::string prefix(int i) {
    return "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".0";
}

// Runs `ip -batch file`; its time in ms, or a negative value when it failed.
double ipBatch(const std::string& path) {
    // posix_spawnp looks `ip` up on PATH and the child inherits the namespace; the time includes
    // starting the process.
    const char* argv[] = {"ip", "-batch", path.c_str(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ip", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    // A failed wait, a death by signal or a non-zero exit all count as failure.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return msSince(start);
}

// An empty result counts as no routes.
std::size_t clientRouteCount(const vc::NetlinkRouteTable& table) {
    const auto rows = table.clientRoutes();
    return rows ? rows->size() : 0;
}

struct Figures {
    // One entry per round in each vector; the ratios are client time over ip time of the same
    // round.
    std::vector<double> clientAdd, clientDelete, ipAdd, ipDelete, addRatio, deleteRatio;
};

// Returns false, with a printed reason, when the namespace is not fresh, set-up fails or any
// round's count check fails.
bool measure(int n, Figures& f) {
    if (!netnslab::freshNamespace()) {
        std::printf("routes_bench: no fresh namespace\n");
        return false;
    }
    netnslab::Lab lab;
    const std::string problem = lab.setUp();
    if (!problem.empty()) {
        std::printf("routes_bench: set-up failed: %s\n", problem.c_str());
        return false;
    }
    vc::NetlinkRouteTable table;
    vctest::MemRegistry registry;
    vc::AppState state;
    vc::Tmysession session;
    const QString client = QString::fromLatin1(netnslab::kTunAddress);
    vc::DnsManager dns(registry, table, state, [&] { return client; });
    vc::RouteManager routes(table, dns, session, [&] { return client; });

    QString ini = QStringLiteral("[routeinfo]");
    for (int i = 0; i < n; ++i)
        ini += QStringLiteral("\r\nr%1=%2|255.255.255.0")
                   .arg(i)
                   .arg(QString::fromStdString(prefix(i)));
    routes.routeinfo().setRouteinfodoc(
        std::make_shared<const vc::IniDocument>(vc::IniDocument::parse(ini)));

    // A file-name prefix, not a directory; the pid keeps concurrent runs apart.
    const std::string dir = "/tmp/routes_bench_" + std::to_string(getpid());
    const std::string addFile = dir + "_add";
    const std::string delFile = dir + "_del";
    {
        std::ofstream add(addFile);
        std::ofstream del(delFile);
        for (int i = 0; i < n; ++i) {
            // The same gateway, device, protocol and metric as the client's routes, so
            // `clientRoutes` counts the `ip` routes too and the checks after the batch runs hold.
            add << "route add " << prefix(i) << "/24 via " << netnslab::kTunAddress << " dev "
                << netnslab::kTun << " proto 0x76 metric " << netnslab::kDefaultMetric << "\n";
            del << "route del " << prefix(i) << "/24 dev " << netnslab::kTun << "\n";
        }
    }

    bool ok = true;
    // Each round installs and removes all N routes twice, so the table is back to none before the
    // next round; the loop stops after the first round whose checks fail.
    for (int round = 0; round < kRounds && ok; ++round) {
        auto start = Clock::now();
        routes.gameRouteInstallation();
        const double clientAdd = msSince(start);
        ok = ok && clientRouteCount(table) == std::size_t(n);
        start = Clock::now();
        routes.disconnectRelease();
        const double clientDelete = msSince(start);
        ok = ok && clientRouteCount(table) == 0;

        // A failed batch gives a negative time; `ok` turns false and the figures of that round are
        // never printed.
        const double ipAdd = ipBatch(addFile);
        ok = ok && ipAdd >= 0 && clientRouteCount(table) == std::size_t(n);
        const double ipDelete = ipBatch(delFile);
        ok = ok && ipDelete >= 0 && clientRouteCount(table) == 0;

        f.clientAdd.push_back(clientAdd);
        f.clientDelete.push_back(clientDelete);
        f.ipAdd.push_back(ipAdd);
        f.ipDelete.push_back(ipDelete);
        // Above 1 the client was slower than `ip -batch`.
        f.addRatio.push_back(clientAdd / ipAdd);
        f.deleteRatio.push_back(clientDelete / ipDelete);
    }
    // The batch files are removed whether or not the rounds passed.
    std::remove(addFile.c_str());
    std::remove(delFile.c_str());
    if (!ok)
        std::printf("routes_bench: N=%d: the routes did not all arrive or leave\n", n);
    return ok;
}

} // namespace

int main() {
    netnslab::NamespaceState& ns = netnslab::namespaceState();
    // Entered once for the whole process; every N and every `ip` child runs inside it. Without it
    // the benchmark reports a skip and exits 0.
    ns.entered = netnslab::enterPrivateNetworkNamespace(&ns.why);
    if (!ns.entered) {
        std::printf("routes_bench: skipped: %s\n", ns.why.c_str());
        return 0;
    }
    int failures = 0;
    // Each N is measured on its own; a failure is counted and the next N still runs.
    for (const int n : {1000, 10000, 20000}) {
        Figures f;
        if (!measure(n, f)) {
            ++failures;
            continue;
        }
        // Takes its own copy and turns each total into µs per route: 250 ms for 10000 routes is 25
        // µs.
        const auto perRoute = [n](std::vector<double> ms) {
            for (double& v : ms)
                v = v * 1e3 / n;
            return benchstats::text(ms, "µs", 2);
        };
        const auto line = [n](const char* what, const std::string& text) {
            std::printf("routes_bench: N=%d %s: %s\n", n, what, text.c_str());
        };
        line("client add", benchstats::text(f.clientAdd, "ms", 1));
        line("ip -batch add", benchstats::text(f.ipAdd, "ms", 1));
        line("client delete", benchstats::text(f.clientDelete, "ms", 1));
        line("ip -batch delete", benchstats::text(f.ipDelete, "ms", 1));
        line("client add per route", perRoute(f.clientAdd));
        line("client delete per route", perRoute(f.clientDelete));
        line("add ratio client/ip", benchstats::text(f.addRatio, "", 2));
        line("delete ratio client/ip", benchstats::text(f.deleteRatio, "", 2));
    }
    // Exit status 1 when any N failed.
    return failures == 0 ? 0 : 1;
}
