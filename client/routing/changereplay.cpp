/*
 * Builds journal records of routing and registry changes as JSON, and at start undoes what an
 * earlier run left in the journal. The change:: builders make objects with a "kind" and either
 * rows of fifteen numbers or a key, name and earlier value. replayChanges walks the leftover
 * entries newest first and applies each one only when the journal's recorded routes or registry
 * identity equals the current one. It then deletes unnamed client-marked routes and empties the
 * journal. startChangeJournal replays immediately after creating the journal, before this run
 * records anything, and prints the messages to stderr.
 */
#include "client/routing/changereplay.h"

#include "client/common/deployconfig.h"
#include "client/platform/platform.h"
#include "client/platform/registry.h"
#include "client/routing/routemanager.h"

#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <limits>

namespace vc {

namespace {

const QString kKind = QStringLiteral("kind");
const QString kRows = QStringLiteral("rows");
const QString kAdded = QStringLiteral("routes-added");
const QString kRemoved = QStringLiteral("routes-removed");
const QString kValue = QStringLiteral("value-written");

// One row as fifteen decimal numbers, in the order of the row's fields.
QString encodeRow(const RouteRow& r) {
    QString out;
    // Puts a space between numbers but none before the first.
    const auto put = [&out](qint64 v) {
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += QString::number(v);
    };
    // Nine unsigned fields, five metrics and the origin make the fifteen numbers. decodeRow
    // depends on this exact order.
    for (const std::uint32_t v :
         {r.dest, r.mask, r.policy, r.nextHop, r.ifIndex, r.type, r.proto, r.age, r.nextHopAS})
        put(v);
    for (const std::int32_t m : r.metric)
        put(m);
    put(r.origin);
    return out;
}

std::optional<RouteRow> decodeRow(const QJsonValue& value) {
    // Splits on single spaces, so a doubled space yields an empty part that fails to parse.
    const QStringList parts = value.toString().split(QLatin1Char(' '));
    if (parts.size() != 15)
        return std::nullopt;
    qint64 n[15];
    for (int i = 0; i < 15; ++i) {
        bool ok = false;
        n[i] = parts.at(i).toLongLong(&ok);
        // Positions 9 to 13 are the signed 32-bit metrics; every other position must lie in 0 to
        // 4294967295. "-1" is refused at position 0 but accepted at position 9.
        const bool metric = i >= 9 && i < 14;
        const qint64 low = metric ? std::numeric_limits<std::int32_t>::min() : 0;
        const qint64 high = metric ? std::numeric_limits<std::int32_t>::max()
                                   : std::numeric_limits<std::uint32_t>::max();
        // One bad number rejects the whole row.
        if (!ok || n[i] < low || n[i] > high)
            return std::nullopt;
    }
    RouteRow r;
    std::uint32_t* fields[] = {&r.dest, &r.mask,  &r.policy, &r.nextHop,  &r.ifIndex,
                               &r.type, &r.proto, &r.age,    &r.nextHopAS};
    for (int i = 0; i < 9; ++i)
        *fields[i] = std::uint32_t(n[i]);
    for (int i = 0; i < 5; ++i)
        r.metric[i] = std::int32_t(n[9 + i]);
    r.origin = std::uint32_t(n[14]);
    return r;
}

QJsonObject routesChange(const QString& kind, const std::vector<RouteRow>& rows) {
    QJsonArray list;
    for (const RouteRow& r : rows)
        list.append(encodeRow(r));
    return {{kKind, kind}, {kRows, list}};
}

QString describe(const RouteRow& r) {
    return QStringLiteral("%1/%2 via %3 on interface %4")
        .arg(numtoip(r.dest), numtoip(r.mask), numtoip(r.nextHop))
        .arg(r.ifIndex);
}

// Routes match on destination, mask and next hop; the interface and metrics are ignored.
bool samePath(const RouteRow& a, const RouteRow& b) {
    return a.dest == b.dest && a.mask == b.mask && a.nextHop == b.nextHop;
}

// Replays one change; messages go to `out`.
class Replayer {
public:
    Replayer(RouteTable& routes, Registry& registry, QStringList& out)
        : m_routes(routes), m_registry(registry), m_out(out) {}

    void routesAdded(std::uint64_t id, const QJsonArray& rows) {
        // Where the backend marks the client's routes only marked ones go, so a
        // route of the user's own that the add was refused for stays.
        auto table = m_routes.clientRoutes();
        // Falls back to the whole table when marked routes cannot be listed.
        if (!table)
            table = m_routes.routes();
        if (!table) {
            m_out << QStringLiteral("change %1: the routing table cannot be read; its %2 routes "
                                    "stay")
                         .arg(id)
                         .arg(rows.size());
            return;
        }
        int deleted = 0;
        int gone = 0;
        int bad = 0;
        for (const QJsonValue& v : rows) {
            const auto row = decodeRow(v);
            if (!row) {
                ++bad;
                continue;
            }
            bool found = false;
            // Deletes every present route on the same path, so copies on different interfaces all
            // go. found is set only if a delete succeeded, and gone counts rows where none did.
            for (const RouteRow& present : *table)
                if (samePath(present, *row) && m_routes.deleteRoute(present)) {
                    found = true;
                    ++deleted;
                }
            gone += found ? 0 : 1;
        }
        m_out << QStringLiteral("change %1: deleted %2 of the %3 routes the earlier run added")
                         .arg(id)
                         .arg(deleted)
                         .arg(rows.size()) +
                     (gone ? QStringLiteral(" (%1 already gone)").arg(gone) : QString()) +
                     (bad ? QStringLiteral(" (%1 unreadable, skipped)").arg(bad) : QString());
    }

    void routesRemoved(std::uint64_t id, const QJsonArray& rows) {
        // The table is read once, before any route is put back.
        const auto table = m_routes.routes();
        for (const QJsonValue& v : rows) {
            const auto row = decodeRow(v);
            if (!row) {
                m_out << QStringLiteral("change %1: an unreadable route is skipped").arg(id);
                continue;
            }
            // Here the interface must match as well. An unreadable table counts as not present, so
            // a restore is attempted.
            const bool present =
                table && std::any_of(table->begin(), table->end(), [&](const RouteRow& r) {
                    return samePath(r, *row) && r.ifIndex == row->ifIndex;
                });
            if (present)
                m_out << QStringLiteral("change %1: route %2 is already back")
                             .arg(id)
                             .arg(describe(*row));
            else if (m_routes.restoreRoute(*row))
                m_out << QStringLiteral("change %1: put back route %2").arg(id).arg(describe(*row));
            else
                m_out << QStringLiteral("change %1: the system refused to put back route %2")
                             .arg(id)
                             .arg(describe(*row));
        }
    }

    void valueWritten(std::uint64_t id, const QJsonObject& c) {
        const QString key = c.value(QStringLiteral("key")).toString();
        const QString name = c.value(QStringLiteral("name")).toString();
        const QJsonValue before = c.value(QStringLiteral("before"));
        // A missing "before" reads as undefined, which is neither string nor null, so the record
        // is rejected.
        if (key.isEmpty() || name.isEmpty() || !(before.isString() || before.isNull())) {
            m_out << QStringLiteral("change %1: an unreadable registry change is skipped").arg(id);
            return;
        }
        // A key that is gone belongs to an adapter that is gone; writing would make it again.
        if (!m_registry.keyExists(Hive::LocalMachine, key)) {
            m_out << QStringLiteral("change %1: %2 no longer exists; skipped").arg(id).arg(key);
            return;
        }
        // A null "before" means the value did not exist, and putBackValue then deletes it.
        const bool ok = putBackValue(m_registry, key, name,
                                     before.isString() ? std::optional<QString>(before.toString())
                                                       : std::nullopt);
        m_out << (ok ? QStringLiteral("change %1: put back %2 of %3")
                     : QStringLiteral("change %1: could not "
                                      "put back %2 of %3"))
                     .arg(id)
                     .arg(name, key);
    }

private:
    RouteTable& m_routes;
    Registry& m_registry;
    QStringList& m_out;
};

} // namespace

namespace change {

QJsonObject routesAdded(const std::vector<RouteRow>& rows) {
    return routesChange(kAdded, rows);
}

QJsonObject routesRemoved(const std::vector<RouteRow>& rows) {
    return routesChange(kRemoved, rows);
}

QJsonObject valueWritten(const QString& key, const QString& name,
                         const std::optional<QString>& before) {
    // A nullopt earlier value is stored as JSON null, which valueWritten reads back as "did not
    // exist".
    return {{kKind, kValue},
            {QStringLiteral("key"), key},
            {QStringLiteral("name"), name},
            {QStringLiteral("before"), before ? QJsonValue(*before) : QJsonValue()}};
}

} // namespace change

bool putBackValue(Registry& registry, const QString& key, const QString& name,
                  const std::optional<QString>& before) {
    // The earlier value is always restored as REG_SZ text.
    if (before)
        return registry.writeValue(Hive::LocalMachine, key, name, RegValue::ofText(*before));
    // A value that readValue does not return counts as already absent, which is success without a
    // delete.
    return !registry.readValue(Hive::LocalMachine, key, name) ||
           registry.deleteValue(Hive::LocalMachine, key, name);
}

QStringList replayChanges(ChangeJournal& journal, RouteTable& routes, Registry& registry) {
    QStringList out;
    // An unusable journal is neither replayed nor emptied.
    if (!journal.usable()) {
        out << QStringLiteral("%1 is held by another run or cannot be made: nothing is undone "
                              "and this run's changes are not journalled")
                   .arg(journal.path());
        return out;
    }
    ChangeJournal::Leftover left = journal.leftover();
    out << left.messages;
    const ChangeJournal::Scope& now = journal.scope();
    // An empty recorded identity never matches, so its entries are dropped. A routes identity that
    // differs, for example after a reboot, drops all route entries.
    const bool sameRoutes = !left.scope.routes.isEmpty() && left.scope.routes == now.routes;
    const bool sameRegistry = !left.scope.registry.isEmpty() && left.scope.registry == now.registry;

    Replayer replay(routes, registry, out);
    int dropped = 0;
    // Newest first, so changes are undone in the reverse of the order in which they were made.
    for (auto it = left.entries.rbegin(); it != left.entries.rend(); ++it) {
        const QString kind = it->change.value(kKind).toString();
        const QJsonArray rows = it->change.value(kRows).toArray();
        if (kind == kAdded || kind == kRemoved) {
            if (!sameRoutes) {
                ++dropped;
                continue;
            }
            if (kind == kAdded)
                replay.routesAdded(it->id, rows);
            else
                replay.routesRemoved(it->id, rows);
        } else if (kind == kValue) {
            if (!sameRegistry) {
                ++dropped;
                continue;
            }
            replay.valueWritten(it->id, it->change);
        } else {
            // Unknown kinds are reported but not counted as dropped.
            out << QStringLiteral("change %1 is of an unknown kind and is skipped").arg(it->id);
        }
    }
    if (dropped)
        out << QStringLiteral("%1 changes were made on another routing table or registry store "
                              "(an earlier boot, another machine or the simulated one) and are "
                              "dropped")
                   .arg(dropped);

    // Marked routes that no record names: added while the journal could not be
    // written. Never a default route: the client adds none, and an older client
    // put a removed one back marked as its own.
    if (const auto marked = routes.clientRoutes()) {
        int swept = 0;
        for (const RouteRow& r : *marked)
            if (!(r.dest == 0 && r.mask == 0))
                swept += routes.deleteRoute(r) ? 1 : 0;
        if (swept)
            out << QStringLiteral("deleted %1 routes marked as the client's that no record named")
                       .arg(swept);
    }
    // The header goes first only when something was left, including a recorded scope with no
    // entries.
    if (!left.entries.empty() || !left.messages.isEmpty() || !left.scope.routes.isEmpty())
        out.prepend(QStringLiteral("undoing what an earlier run left in %1").arg(journal.path()));
    // The journal is emptied even when some undo failed, so those changes are not tried again on
    // the next run.
    if (!journal.clear())
        out << QStringLiteral("%1 could not be emptied").arg(journal.path());
    return out;
}

ChangeJournal::Scope journalScopeFor(const RouteTable& routes, const Registry& registry) {
    // These two identities are what replayChanges compares against the leftover scope.
    return {routes.identity(), registry.storeIdentity()};
}

std::unique_ptr<ChangeJournal> startChangeJournal(const DeployConfig& config, Platform& platform) {
    auto journal = std::make_unique<ChangeJournal>(
        storeRootFor(config), journalScopeFor(*platform.routes, *platform.registry));
    // Each replay message becomes one stderr line with a "vcwin: " prefix.
    for (const QString& line : replayChanges(*journal, *platform.routes, *platform.registry))
        std::fprintf(stderr, "vcwin: %s\n", qPrintable(line));
    return journal;
}

} // namespace vc
