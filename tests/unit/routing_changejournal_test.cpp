/*
 * Exercises ChangeJournal, a file in a directory that records JSON changes under a scope, marks
 * them undone and, on the next open, hands back what was left. It also exercises replayChanges,
 * which undoes such leftovers on the simulated machine. The first tests work on the journal alone:
 * its exclusive hold, the squeezing out of undone records, and recovery from damaged bytes. The
 * Replay fixture builds whole client runs on RoutingFixture and kills them without cleanup. It
 * then opens a fresh journal and replays it, checking that routes and name servers come back and
 * that the journal ends empty.
 */
#include "client/platform/changejournal.h"
#include "client/routing/changereplay.h"
#include "routing_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <optional>

namespace {

using vc::ChangeJournal;

// Every journal here opens with this scope unless a test passes another one. leftover() hands the
// scope back, and a replay under a different scope drops the entries.
const ChangeJournal::Scope kScope{QStringLiteral("table 1"), QStringLiteral("store 1")};

// The smallest change body. Its number lets numbers() read back which records survived and in what
// order.
QJsonObject change(int n) {
    return {{QStringLiteral("n"), n}};
}

// A file that cannot be opened reads as empty, so the checks treat an absent journal and an
// emptied one alike.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate makes sure a shorter damaged copy leaves no tail of the old bytes behind.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lists the "n" of each leftover entry in the order the journal returns them.
QList<int> numbers(const ChangeJournal::Leftover& left) {
    QList<int> out;
    for (const auto& e : left.entries)
        out << e.change.value(QStringLiteral("n")).toInt();
    return out;
}

TEST(ChangeJournal, KeepsWhatIsNotUndoneAndEmptiesWhenAllIs) {
    QTemporaryDir dir;
    QString path;
    {
        ChangeJournal j(dir.path(), kScope);
        ASSERT_TRUE(j.usable());
        path = j.path();
        const auto a = j.record(change(1));
        const auto b = j.record(change(2));
        const auto c = j.record(change(3));
        ASSERT_TRUE(a && b && c);
        // Another run cannot take the journal while this one holds it.
        ChangeJournal other(dir.path(), kScope);
        EXPECT_FALSE(other.usable());
        EXPECT_FALSE(other.record(change(9)));

        // live counts the records not yet undone: three recorded minus b leaves 2. Repeating
        // undone on b must not bring that down to 1.
        j.undone(*b);
        j.undone(*b); // twice is harmless
        EXPECT_EQ(j.live(), 2u);
        // The run ends here without undoing 1 and 3, as a killed one would.
    }
    {
        ChangeJournal j(dir.path(), kScope);
        ASSERT_TRUE(j.usable());
        // The second open finds records 1 and 3 in the order they were recorded, and an intact
        // file gives no messages.
        const auto left = j.leftover();
        EXPECT_EQ(left.scope, kScope);
        EXPECT_EQ(numbers(left), (QList<int>{1, 3}));
        EXPECT_TRUE(left.messages.isEmpty());
        // As contents shows, clear empties the file on disk, not just the list in memory.
        ASSERT_TRUE(j.clear());
        EXPECT_TRUE(contents(path).isEmpty());

        const auto d = j.record(change(4));
        ASSERT_TRUE(d);
        EXPECT_FALSE(contents(path).isEmpty());
        j.undone(*d); // a clean close
        // Undoing the last live record empties the file, so a run that undoes everything it did
        // leaves nothing for the next start to replay.
        EXPECT_TRUE(contents(path).isEmpty());
    }
}

TEST(ChangeJournal, UndoneRecordsAreSqueezedOutOfALongRun) {
    QTemporaryDir dir;
    ChangeJournal j(dir.path(), kScope);
    const auto kept = j.record(change(1));
    ASSERT_TRUE(kept);
    // Each padded record carries 400 KiB of text, so the six undone ones would come to about 2.4
    // MiB if kept. Staying under 1 MiB shows they are dropped from the file, not only marked.
    const QString big(400 * 1024, QLatin1Char('x'));
    for (int n = 2; n < 8; ++n) {
        const auto id = j.record({{QStringLiteral("n"), n}, {QStringLiteral("pad"), big}});
        ASSERT_TRUE(id);
        j.undone(*id);
    }
    EXPECT_LT(QFileInfo(j.path()).size(), 1 << 20);
    // A record written after the file has been squeezed must still be found by the next reader,
    // after change 1.
    const auto more = j.record(change(8));
    ASSERT_TRUE(more);

    ChangeJournal::Leftover left;
    {
        QTemporaryDir copy;
        // The copy sits in another directory, so next does not meet the hold j keeps on the
        // original. The file name matches the one Replay's journalPath expects.
        QFile::copy(j.path(), copy.path() + QStringLiteral("/changes.journal"));
        ChangeJournal next(copy.path(), kScope);
        left = next.leftover();
    }
    EXPECT_EQ(numbers(left), (QList<int>{1, 8}));
    EXPECT_TRUE(left.messages.isEmpty());
}

TEST(ChangeJournal, DamageKeepsTheFileAsideAndGivesTheValidPrefix) {
    const struct {
        const char* name;
        // What happens to the bytes of a journal holding changes 1, 2 and 3.
        QByteArray (*damage)(const QByteArray&);
        QList<int> left;
        // Whether the damaged file is moved aside under a changes.journal.damaged- name. A damaged
        // tail alone is not moved aside.
        bool keptAside;
    } cases[] = {
        {"cut off in the last record",
         [](const QByteArray& b) { return b.left(b.size() - 5); },
         {1, 2},
         false},
        {"a flipped byte in the second record",
         [](const QByteArray& b) {
             QByteArray out = b;
             const qsizetype second = out.indexOf("\"n\":2");
             // Offsets 0 to 3 are the quote, n, quote and colon, so offset 4 is the digit: change
             // 2 now reads 7 at the same length. The expected prefix {1} shows the altered line is
             // rejected rather than read as 7, and reading stops there.
             out[second + 4] = '7';
             return out;
         },
         {1},
         true},
        {"zeros where the last records were",
         [](const QByteArray& b) {
             const qsizetype second = b.indexOf("\"n\":2");
             // lastIndexOf finds the newline that ends record 1, so start is where record 2's line
             // begins. Everything from there on is zeroed at the same length, and the result is
             // the prefix {1} with nothing kept aside, like a cut-off tail.
             const qsizetype start = b.lastIndexOf('\n', second) + 1;
             return b.left(start) + QByteArray(b.size() - start, '\0');
         },
         {1},
         false},
        {"another version",
         [](const QByteArray& b) {
             // The first line is rebuilt in the same layout as the file's own, 16 hex characters
             // of its SHA-256, a space, then the JSON. Only the version differs, so nothing is
             // recovered and the file is set aside.
             const QByteArray json = R"({"journal":"vcwin changes","version":9})";
             const QByteArray hash =
                 QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex().left(16);
             return hash + ' ' + json + '\n' + b.mid(b.indexOf('\n') + 1);
         },
         {},
         true},
        {"not a journal at all", [](const QByteArray&) { return QByteArray("hello\n"); }, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QString path;
        {
            ChangeJournal j(dir.path(), kScope);
            for (int n = 1; n <= 3; ++n)
                ASSERT_TRUE(j.record(change(n)));
            path = j.path();
        }
        // The journal closed at the end of the block with all three records live, as a killed run
        // leaves them. Its bytes are then damaged in place before a new journal opens the file.
        writeFile(path, c.damage(contents(path)));
        ChangeJournal j(dir.path(), kScope);
        const auto left = j.leftover();
        EXPECT_EQ(numbers(left), c.left);
        // Every damage case reports at least one message, including those that keep nothing aside.
        EXPECT_FALSE(left.messages.isEmpty());
        const QStringList aside =
            QDir(dir.path()).entryList({QStringLiteral("changes.journal.damaged-*")});
        // The directory ends with one damaged copy or none, so no case leaves two copies behind.
        EXPECT_EQ(aside.size(), c.keptAside ? 1 : 0);
    }
}

// Holds one Run at a time, plus the directory that outlives runs, so replay() can open the journal
// a dead run left behind.
class Replay : public vctest::RoutingFixture {
protected:
    // The owners of one run of the client, writing to a journal of `scope`.
    struct Run {
        // The members are built in declaration order, so the journal exists before the managers
        // are pointed at it. The lambdas read t.client when called, so they follow connectTunnel
        // and dropTunnel.
        Run(Replay& t, const ChangeJournal::Scope& scope)
            : journal(t.dir.path(), scope),
              dns(t.registry, t.table, t.state, [&t] { return t.client; }),
              routes(t.table, dns, t.session, [&t] { return t.client; }) {
            // Both managers write to the one journal, so a single replay covers route and DNS
            // changes alike.
            dns.attachJournal(&journal);
            routes.attachJournal(&journal);
        }
        ChangeJournal journal;
        vc::DnsManager dns;
        vc::RouteManager routes;
    };

    void start(const ChangeJournal::Scope& scope = kScope) {
        // The new Run is built before the old one is released, and a second journal in a directory
        // that is held is not usable. Tests therefore kill() before they start again.
        run = std::make_unique<Run>(*this, scope);
        ASSERT_TRUE(run->journal.usable());
        // The machine's DNS is read before connect changes it, so that what goes back is the value
        // from before.
        run->dns.startupRead();
    }
    // The run dies: nothing of it is undone, and its tunnel goes down.
    void kill() {
        run.reset();
        if (!client.isEmpty())
            dropTunnel();
    }
    QStringList replay(const ChangeJournal::Scope& scope = kScope) {
        // A fresh journal on the same directory stands for the next start. replayChanges works
        // through its leftovers against the table and the registry and returns its messages.
        ChangeJournal next(dir.path(), scope);
        return vc::replayChanges(next, table, registry);
    }
    void connect(bool withGameRoutes = true) {
        run->dns.setVpndns(QStringLiteral("9.9.9.9,149.112.112.112"));
        // Mode "2" removes the default route, as the ASSERT_FALSE at the end checks, so that
        // removal is journaled along with the host routes.
        run->routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
        connectTunnel();
        if (withGameRoutes) {
            // The raw literal doubles the backslashes so that JSON decodes them to the
            // four-character backslash-r-backslash-n sequence, which the route text turns into
            // line breaks.
            answer(QStringLiteral(R"({"id":"1","inistr":"[routeinfo]\\r\\na=10.0.0.0|255.0.0.0)"
                                  R"(\\r\\nb=172.16.0.0|255.240.0.0"})"));
            ASSERT_TRUE(run->routes.gameRouteInstallation());
        }
        run->dns.applyAfterConnect();
        ASSERT_FALSE(hasDefaultRoute());
    }
    // This answer works on the Run's RouteManager, not on the fixture's, because the Run's is the
    // one writing to the journal.
    void answer(const QString& reply) {
        run->routes.routeinfo().reset();
        vc::applyRouteListReply(run->routes.routeinfo(), reply);
    }
    // Returns a copy of the whole table, so comparisons cover metric, protocol and the other
    // fields, not only the paths.
    std::vector<vc::RouteRow> rows() const { return *machine->routes(); }
    QString journalPath() const { return dir.path() + QStringLiteral("/changes.journal"); }

    QTemporaryDir dir;
    std::unique_ptr<Run> run;
};

TEST_F(Replay, AKilledRunIsUndoneAndACleanCloseLeavesNothing) {
    setLanNameServer(QStringLiteral("192.168.77.53"));
    const auto before = rows();

    start();
    connect();
    kill();
    const QStringList messages = replay();
    EXPECT_EQ(rows(), before); // the default route as read: metric, protocol and all
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("192.168.77.53"));
    // "<missing>" means the tunnel adapter's value was removed, not just emptied.
    EXPECT_EQ(nameServer(QStringLiteral("sim-ppp20")), QStringLiteral("<missing>"));
    EXPECT_EQ(messages.filter(QStringLiteral("put back route 0.0.0.0/0.0.0.0")).size(), 1)
        << messages.join(QLatin1Char('\n')).toStdString();
    // The journal was emptied: a second replay finds nothing to do.
    EXPECT_TRUE(replay().isEmpty());

    // Killed again, and then killed during the replay: the next start finishes it.
    start();
    connect(false);
    kill();
    // The bytes from the second kill are saved, the replay empties the file, and then the bytes
    // are written back. The next replay therefore meets changes that are already undone, as if the
    // first replay had died midway.
    const QByteArray left = contents(journalPath());
    ASSERT_FALSE(left.isEmpty());
    replay();
    writeFile(journalPath(), left);
    // Finding changes already undone is reported rather than treated as an error, and the end
    // state matches the first replay.
    EXPECT_FALSE(replay().filter(QStringLiteral("already back")).isEmpty());
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("192.168.77.53"));

    // The normal way out leaves the machine as it was and the journal empty.
    start();
    connect();
    // The normal order is release, prepare again and close. After it every journaled change has
    // been undone, so live is 0 and the file is empty even though the tunnel is still up.
    run->routes.disconnectRelease();
    run->routes.connectPreparation(QStringLiteral("2"), QString::fromLatin1(kTunnelServer));
    run->routes.closeCleanup();
    EXPECT_EQ(run->journal.live(), 0u);
    EXPECT_TRUE(contents(journalPath()).isEmpty());
    dropTunnel();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("192.168.77.53"));
    EXPECT_EQ(nameServer(QStringLiteral("sim-ppp20")), QStringLiteral("<missing>"));
}

TEST_F(Replay, ChangesOfAnotherTableOrStoreAreDropped) {
    setLanNameServer(QStringLiteral("192.168.77.53"));
    start();
    connect();
    kill();
    // The rows are taken after the kill, so the check is that a replay under another scope touches
    // nothing.
    const auto after = rows();
    // The next start sees another routing table (a new boot, the simulated machine
    // of an earlier run) and another store.
    const QStringList messages = replay({QStringLiteral("table 2"), QStringLiteral("store 2")});
    EXPECT_EQ(rows(), after);
    // The name server keeps the pair from connect, which shows the DNS change was dropped along
    // with the routes, while the journal still ends empty.
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("9.9.9.9,149.112.112.112"));
    EXPECT_FALSE(messages.filter(QStringLiteral("dropped")).isEmpty());
    EXPECT_TRUE(contents(journalPath()).isEmpty());
}

TEST_F(Replay, BadEntriesAreSkippedAndTheRestReplayed) {
    setLanNameServer(QStringLiteral("192.168.77.53"));
    {
        // Each of the first four records hits one skip path: a route that was never added, a row
        // that cannot be read, an unknown kind, and a key for an adapter that does not exist. The
        // last record is a good one placed after them.
        ChangeJournal j(dir.path(), kScope);
        vc::RouteRow gone = routesTo("0.0.0.0").at(0);
        gone.dest = vctest::ip("203.0.113.0");
        gone.mask = vctest::ip("255.255.255.0");
        ASSERT_TRUE(j.record(vc::change::routesAdded({gone}))); // never added: already gone
        ASSERT_TRUE(j.record({{QStringLiteral("kind"), QStringLiteral("routes-added")},
                              {QStringLiteral("rows"), QJsonArray{QStringLiteral("1 2 x")}}}));
        ASSERT_TRUE(j.record({{QStringLiteral("kind"), QStringLiteral("from the future")}}));
        ASSERT_TRUE(j.record(vc::change::valueWritten(
            vc::DnsManager::interfaceKey(QStringLiteral("no such adapter")),
            QStringLiteral("NameServer"), QStringLiteral("1.1.1.1"))));
        // The text stored in this record is what replay writes back, so sim-lan ends at .60 and
        // not at the .53 set by the fixture.
        ASSERT_TRUE(j.record(vc::change::valueWritten(
            vc::DnsManager::interfaceKey(QStringLiteral("sim-lan")), QStringLiteral("NameServer"),
            QStringLiteral("192.168.77.60"))));
    }
    const auto before = rows();
    const QStringList messages = replay();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(nameServer(QStringLiteral("sim-lan")), QStringLiteral("192.168.77.60"));
    for (const char* expected : {"already gone", "unreadable", "unknown kind", "no longer exists"})
        EXPECT_EQ(messages.filter(QLatin1String(expected)).size(), 1)
            << expected << "\n"
            << messages.join(QLatin1Char('\n')).toStdString();
    // Replay must not create the key for the missing adapter while trying to restore its value.
    EXPECT_FALSE(registry.keyExists(
        vc::Hive::LocalMachine, vc::DnsManager::interfaceKey(QStringLiteral("no such adapter"))));
}

} // namespace
