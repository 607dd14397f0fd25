/*
 * Shared setup for the routing tests: a simulated machine, a route table that records each row
 * submitted to it, and a registry on the same machine. DnsManager and RouteManager are wired to
 * these and get the tunnel's client address through the client member. Tests bring the tunnel up
 * and down with connectTunnel and dropTunnel, which keep the simulated adapter and client in step.
 * They read and write name servers through the registry helpers.
 */
#pragma once

#include "client/base/appstate.h"
#include "client/platform/sim/simmachine.h"
#include "client/platform/sim/simregistry.h"
#include "client/platform/sim/simroutetable.h"
#include "client/routing/dnsmanager.h"
#include "client/routing/routemanager.h"
#include "client/service/session.h"

#include <gtest/gtest.h>
#include <ostream>

// Makes gtest print QString values as quoted text in failure output.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace vctest {

// The simulated route table, with every row submitted to it kept for the test.
class RecordingRoutes : public vc::RouteTable {
public:
    explicit RecordingRoutes(std::shared_ptr<vc::SimMachine> machine) : m_sim(std::move(machine)) {}

    std::vector<vc::RouteRow> added;   // every add, accepted or not
    std::vector<vc::RouteRow> deleted; // every delete, found or not

    // Reads go straight to the simulated table; only adds and deletes are recorded.
    std::optional<std::vector<vc::RouteRow>> routes() const override { return m_sim.routes(); }
    std::optional<std::vector<vc::AddressRow>> addresses() const override {
        return m_sim.addresses();
    }
    std::optional<std::vector<vc::NeighbourRow>> neighbours() const override {
        return m_sim.neighbours();
    }
    std::vector<vc::AdapterInfo> adapters() const override { return m_sim.adapters(); }
    bool addRoute(const vc::RouteRow& row) override {
        added.push_back(row);
        return m_sim.addRoute(row);
    }
    bool deleteRoute(const vc::RouteRow& row) override {
        deleted.push_back(row);
        return m_sim.deleteRoute(row);
    }
    // Empties only the records, not the machine's routes. Tests call it before a step to see what
    // that step alone submitted.
    void clear() {
        added.clear();
        deleted.clear();
    }

private:
    vc::SimRouteTable m_sim;
};

inline std::uint32_t ip(const char* dotted) {
    // Uses the simulated machine's own conversion, so results compare directly with RouteRow
    // fields. The optional is read without a check, so only well-formed addresses belong here.
    return *vc::SimMachine::toNet(QString::fromLatin1(dotted));
}

// A machine on the simulated LAN (192.168.77.100/24, gateway 192.168.77.1 on
// interface 11), the client's route and DNS managers on it, and a tunnel that
// tests bring up with `connectTunnel`.
class RoutingFixture : public ::testing::Test {
protected:
    // The tunnel adapter's interface index; game routes are expected to carry it.
    static constexpr std::uint32_t kTunnelIndex = 20;
    static constexpr const char* kServiceHost = "198.51.100.20";
    static constexpr const char* kTunnelServer = "203.0.113.10";

    RoutingFixture() {
        // connectPreparation adds a host route to this session value, as the Routes tests show.
        session.setValue(&vc::SessionFields::domainnameip, QString::fromLatin1(kServiceHost));
        // The DNS state starts empty, the same as before any startup read.
        state.dnsstate.clear();
    }

    void connectTunnel(const char* address = vc::SimMachine::kDefaultClientAddress) {
        ASSERT_TRUE(machine->addTunnelAdapter(kTunnelIndex, QString::fromLatin1(address),
                                              QStringLiteral("sim-ppp20")));
        // client is set only once the adapter exists. The managers read it through their lambdas
        // each time they run.
        client = QString::fromLatin1(address);
    }
    void dropTunnel() {
        machine->removeTunnelAdapter(kTunnelIndex);
        client.clear();
    }
    void setLanNameServer(const QString& servers) {
        ASSERT_TRUE(
            registry.writeValue(vc::Hive::LocalMachine, vc::DnsManager::interfaceKey("sim-lan"),
                                QStringLiteral("NameServer"), vc::RegValue::ofText(servers)));
    }
    QString nameServer(const QString& adapter) const {
        const auto v =
            registry.readValue(vc::Hive::LocalMachine, vc::DnsManager::interfaceKey(adapter),
                               QStringLiteral("NameServer"));
        // "<missing>" tells an absent value apart from an empty text.
        return v ? v->text : QStringLiteral("<missing>");
    }
    // Routes of the machine to one destination.
    std::vector<vc::RouteRow> routesTo(const char* dest) const {
        std::vector<vc::RouteRow> out;
        const auto rows = machine->routes();
        for (const vc::RouteRow& r : *rows)
            if (r.dest == ip(dest))
                out.push_back(r);
        return out;
    }
    bool hasDefaultRoute() const { return !routesTo("0.0.0.0").empty(); }
    // Applies a route-list reply as the worker would.
    void answer(const QString& reply) {
        routes.routeinfo().reset();
        vc::applyRouteListReply(routes.routeinfo(), reply);
    }

    std::shared_ptr<vc::SimMachine> machine = std::make_shared<vc::SimMachine>();
    RecordingRoutes table{machine};
    vc::SimRegistry registry{machine};
    vc::AppState state;
    vc::Tmysession session;
    QString client; // the tunnel's client address; empty while down
    // These members are declared after machine, table, registry, state and client, so all of those
    // exist when the managers are built from them.
    vc::DnsManager dns{registry, table, state, [this] { return client; }};
    vc::RouteManager routes{table, dns, session, [this] { return client; }};
};

} // namespace vctest
