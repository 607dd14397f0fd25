/*
 * Keeps the DNS server values the client writes into adapters' registry keys, remembering each
 * adapter's value from before its first write so it can be put back. keepBefore records that first
 * value, and a journal entry when a journal is attached, before writeNameServer touches the
 * registry. A refused write drops that record again. getlocaldns finds the local gateway's adapter
 * and its servers; setlocaldns and setvpndns write the local and tunnel adapters and move dnsstate
 * to "2"; restorelocaldns puts the kept values back newest first. The state string lives in the
 * shared AppState.
 */
#include "client/routing/dnsmanager.h"

#include "client/base/appstate.h"
#include "client/routing/changereplay.h"
#include "client/routing/routemanager.h"

#include <algorithm>

namespace vc {

namespace {

// A write of exactly this text stores an empty NameServer value instead of the text itself.
const QString kRestoreMarker = QStringLiteral("aa");
const QString kNameServer = QStringLiteral("NameServer");
const QString kDhcpNameServer = QStringLiteral("DhcpNameServer");

} // namespace

DnsManager::DnsManager(Registry& registry, const RouteTable& routes, AppState& state,
                       ClientAddressSource clientAddress)
    : m_registry(registry), m_routes(routes), m_state(state),
      m_clientAddress(std::move(clientAddress)) {}

// The adapter name is appended as is, with no checks, so the key depends on nothing else.
QString DnsManager::interfaceKey(const QString& adapterName) {
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\") +
           adapterName;
}

QString DnsManager::dnsstate() const {
    return m_state.dnsstate;
}

void DnsManager::setDnsstate(const QString& value) {
    m_state.dnsstate = value;
}

// Empty both when the value is missing and when it is not text, so callers cannot tell those cases
// from an empty value.
QString DnsManager::readText(const QString& adapterName, const QString& value) const {
    const auto v = m_registry.readValue(Hive::LocalMachine, interfaceKey(adapterName), value);
    return v && v->kind == RegValue::Kind::Text ? v->text : QString();
}

// Only the first write per adapter since the last restore is kept, so a restore goes back to the
// value from before the client's first change.
bool DnsManager::keepBefore(const QString& adapterName) {
    if (std::any_of(m_written.begin(), m_written.end(),
                    [&](const Written& w) { return w.adapter == adapterName; }))
        return false; // the first value is the one to put back
    const auto v = m_registry.readValue(Hive::LocalMachine, interfaceKey(adapterName), kNameServer);
    Written w{adapterName, std::nullopt, std::nullopt};
    // A non-text value is kept as the decimal text of its integer; an absent one stays nullopt so
    // the undo deletes the value.
    if (v)
        w.before = v->kind == RegValue::Kind::Text ? v->text : QString::number(v->integer);
    // The journal entry is written before the registry changes, so a run that stops between the
    // two still leaves the undo on record. A failed record leaves `record` empty and the change is
    // still made.
    if (m_journal)
        w.record = m_journal->record(
            change::valueWritten(interfaceKey(adapterName), kNameServer, w.before));
    m_written.push_back(std::move(w));
    return true;
}

bool DnsManager::writeNameServer(const QString& adapterName, const QString& text) {
    // `first` tells whether this call pushed the entry at the back of m_written, which only then
    // may be removed again.
    const bool first = keepBefore(adapterName);
    const QString key = interfaceKey(adapterName);
    if (m_registry.createKey(Hive::LocalMachine, key) &&
        m_registry.writeValue(Hive::LocalMachine, key, kNameServer,
                              RegValue::ofText(text == kRestoreMarker ? QString() : text)))
        return true;
    // Refused: nothing to put back for this write.
    if (first) {
        // The entry just pushed is still the back one. Its journal entry is settled so a replay
        // does not undo a write that never happened.
        if (m_journal && m_written.back().record)
            m_journal->undone(*m_written.back().record);
        m_written.pop_back();
    }
    return false;
}

// Takes the first route row's next hop as the local gateway and picks the first adapter whose
// gateway text equals it. The static NameServer wins, with DhcpNameServer as fallback. With no
// matching adapter, the earlier adapter fields stay as they were and the result is still true.
bool DnsManager::getlocaldns() {
    const auto table = m_routes.routes();
    // No rows is what the system answers when it has no table to give.
    if (!table || table->empty())
        return false;
    m_gwipdef = numtoip(table->front().nextHop);
    for (const AdapterInfo& a : m_routes.adapters()) {
        if (a.gateway != m_gwipdef)
            continue;
        m_ifnamedef = a.name;
        m_dnsipdef = readText(a.name, kNameServer);
        m_dnstypedef = QStringLiteral("2");
        if (m_dnsipdef.isEmpty()) {
            m_dnsipdef = readText(a.name, kDhcpNameServer);
            m_dnstypedef = QStringLiteral("3");
        }
        break;
    }
    return true;
}

void DnsManager::startupRead() {
    setDnsstate(getlocaldns() ? QStringLiteral("1") : QString());
}

// When getlocaldns found no adapter, the write is skipped but dnsstate still becomes "2".
void DnsManager::setlocaldns(const QString& text) {
    if (text.isEmpty())
        return;
    // A refused write keeps the state as it was, as a failed write should.
    if (!m_ifnamedef.isEmpty() && !writeNameServer(m_ifnamedef, text))
        return;
    setDnsstate(QStringLiteral("2"));
}

void DnsManager::setvpndns(const QString& text) {
    if (text.isEmpty())
        return;
    // Without a client address nothing is written, but dnsstate still becomes "2".
    const QString client = m_clientAddress ? m_clientAddress() : QString();
    if (!client.isEmpty()) {
        for (const AdapterInfo& a : m_routes.adapters()) {
            if (a.addresses.isEmpty())
                continue;
            const AdapterAddress& first = a.addresses.front();
            // A substring, so 10.0.0.5 also finds 10.0.0.55: the tunnel adapter is
            // the first that matches, as the system lists them.
            if (!(first.address + QLatin1Char('/') + first.mask)
                     .contains(client, Qt::CaseInsensitive))
                continue;
            // A refused write returns before dnsstate changes, as in setlocaldns.
            if (!writeNameServer(a.name, text))
                return;
            break;
        }
    }
    setDnsstate(QStringLiteral("2"));
}

void DnsManager::restorelocaldns() {
    // Newest first; a value that cannot be put back stays listed for the next try.
    std::vector<Written> left;
    // Walking backwards and inserting failures at the front keeps `left` in the original order:
    // entries A, B, C where only B fails leave [B]. Each value put back has its journal entry
    // settled at once.
    for (auto it = m_written.rbegin(); it != m_written.rend(); ++it) {
        if (!putBackValue(m_registry, interfaceKey(it->adapter), kNameServer, it->before))
            left.insert(left.begin(), *it);
        else if (m_journal && it->record)
            m_journal->undone(*it->record);
    }
    m_written = std::move(left);
}

// Runs only while dnsstate is "1"; both adapters get the same text, the local one first.
void DnsManager::applyAfterConnect() {
    if (dnsstate() != QLatin1String("1") || m_vpndns.isEmpty())
        return;
    setlocaldns(m_vpndns);
    setvpndns(m_vpndns);
}

} // namespace vc
