/*
 * Keeps an append-only journal of changes, one checksummed JSON line each, so a later run can find
 * changes that were recorded but never marked undone. record() puts a header line into an empty
 * file before the change and syncs before it returns. undone() appends a marker, empties the file
 * once nothing is live, and compacts it when dead bytes pile up. leftover() replays the file into
 * the changes still live, and clear() empties it once the caller has dealt with them. m_live keeps
 * each live id's exact line, so a rewrite copies lines without rebuilding them.
 */
#include "client/platform/changejournal.h"

#include "client/platform/filesync.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>

namespace vc {

namespace {

// A line is these 16 hex digits, one space, then the JSON, so the shortest valid line, holding
// "{}", is 19 bytes.
constexpr qsizetype kHashDigits = 16;
const QString kFormat = QStringLiteral("vcwin changes");
// Undone records and dead lines are squeezed out once they pass this size.
constexpr qint64 kDeadBytesLimit = 1 << 20;

// Only the first 16 hex digits of the digest are kept, and readLine compares them byte for byte.
QByteArray hashOf(const QByteArray& json) {
    return QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex().left(kHashDigits);
}

QByteArray makeLine(const QJsonObject& object) {
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return hashOf(json) + ' ' + json + '\n';
}

// The object of one line (without its line break); nullopt when the line is damaged.
std::optional<QJsonObject> readLine(const QByteArray& line) {
    // A line of 17 bytes or fewer has no JSON, and byte 16 must be the separating space.
    if (line.size() <= kHashDigits + 1 || line.at(kHashDigits) != ' ')
        return std::nullopt;
    const QByteArray json = line.mid(kHashDigits + 1);
    if (hashOf(json) != line.left(kHashDigits))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

// The lock is tried once (wait 0); if the folder cannot be made, m_lock stays empty and usable()
// is false for this object's life.
ChangeJournal::ChangeJournal(const QString& folder, Scope scope)
    : m_folder(folder), m_path(folder + QStringLiteral("/changes.journal")),
      m_scope(std::move(scope)) {
    // A killed run's lock went with its process.
    if (QDir().mkpath(folder))
        m_lock.emplace(m_path + QStringLiteral(".lock"), 0);
}

ChangeJournal::~ChangeJournal() = default;

ChangeJournal::Leftover ChangeJournal::leftover() {
    Leftover out;
    if (!usable())
        return out;
    QFile file(m_path);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly)) {
        out.messages
            << QStringLiteral("the journal %1 cannot be read: %2").arg(m_path, file.errorString());
        return out;
    }
    const QByteArray all = file.readAll();
    file.close();
    if (all.isEmpty())
        return out;

    // A file ending in a line break splits into a last empty element, so removing it leaves the
    // complete lines: "a\nb\n" gives ["a","b"].
    QList<QByteArray> lines = all.split('\n');
    // What follows the last line break was being written when the run ended; the
    // change it names was never made.
    if (!lines.last().isEmpty())
        out.messages << QStringLiteral("the journal's last record was cut off and is skipped");
    lines.removeLast();

    std::map<std::uint64_t, QJsonObject> live;
    // Moving the file aside closes m_file, so the next append opens a new, empty journal at
    // m_path.
    const auto damaged = [&](qsizetype lineIndex, const QString& why) {
        const QString aside = keepAside();
        out.messages << QStringLiteral("the journal is damaged at line %1 (%2) and was kept as "
                                       "%3; the changes before it are undone")
                            .arg(lineIndex + 1)
                            .arg(why, aside.isEmpty() ? QStringLiteral("it was") : aside);
    };
    // Changes read before a damaged line stay in live and are returned; a bad header on the first
    // line returns only the message.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto object = readLine(lines.at(i));
        if (!object) {
            damaged(i, QStringLiteral("checksum or JSON"));
            break;
        }
        if (i == 0) {
            if (object->value(QStringLiteral("journal")).toString() != kFormat ||
                object->value(QStringLiteral("version")).toInt() != kVersion) {
                damaged(i, QStringLiteral("another format or version"));
                return out;
            }
            out.scope.routes = object->value(QStringLiteral("routes")).toString();
            out.scope.registry = object->value(QStringLiteral("registry")).toString();
            continue;
        }
        // A marker for an id not in live is harmless, since erasing a missing key does nothing.
        if (object->contains(QStringLiteral("undone"))) {
            live.erase(std::uint64_t(object->value(QStringLiteral("undone")).toDouble()));
            continue;
        }
        const QJsonValue id = object->value(QStringLiteral("id"));
        const QJsonValue change = object->value(QStringLiteral("change"));
        // record() starts ids at 1, so an id below 1 is no change; ids pass through JSON as
        // doubles.
        if (!id.isDouble() || id.toDouble() < 1 || !change.isObject()) {
            out.messages
                << QStringLiteral("journal line %1 is no change and is skipped").arg(i + 1);
            continue;
        }
        live[std::uint64_t(id.toDouble())] = change.toObject();
    }
    // The map orders by id, and ids grow with each record, which gives oldest first.
    for (auto& [id, change] : live)
        out.entries.push_back({id, std::move(change)});
    return out;
}

QString ChangeJournal::keepAside() {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString aside = m_path + QStringLiteral(".damaged-") + stamp;
    // A second move within the same second gets -2, -3 and so on after the stamp.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = m_path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    m_file.close();
    // An empty result makes damaged() report the file as kept where it was.
    if (!QFile::rename(m_path, aside))
        return {};
    syncFolder(m_folder);
    return aside;
}

bool ChangeJournal::clear() {
    if (!usable())
        return false;
    m_live.clear();
    m_deadBytes = 0;
    if (!m_file.isOpen() && !openForAppend())
        return false;
    // Already empty, as after every run that ended well: nothing to make last.
    if (m_file.size() == 0)
        return true;
    return m_file.resize(0) && syncToDisk(m_file);
}

bool ChangeJournal::openForAppend() {
    m_file.setFileName(m_path);
    const bool existed = m_file.exists();
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    // The new name must last as well as what is written into it.
    if (!existed)
        syncFolder(m_folder);
    return true;
}

QByteArray ChangeJournal::headerLine() const {
    return makeLine({{QStringLiteral("journal"), kFormat},
                     {QStringLiteral("version"), kVersion},
                     {QStringLiteral("routes"), m_scope.routes},
                     {QStringLiteral("registry"), m_scope.registry}});
}

bool ChangeJournal::append(const QByteArray& line) {
    if (!m_file.isOpen() && !openForAppend())
        return false;
    // An emptied file gets its header again before its first change, so leftover() finds format
    // and scope on the first line.
    if (m_file.size() == 0) {
        const QByteArray header = headerLine();
        if (m_file.write(header) != header.size())
            return false;
    }
    // A short write leaves a partial last line, which leftover() reports and skips.
    return m_file.write(line) == line.size() && syncToDisk(m_file);
}

std::optional<std::uint64_t> ChangeJournal::record(const QJsonObject& change) {
    if (!usable())
        return std::nullopt;
    // The id is taken before the write, so a failed record leaves a gap in the ids.
    const std::uint64_t id = m_nextId++;
    QByteArray line =
        makeLine({{QStringLiteral("id"), double(id)}, {QStringLiteral("change"), change}});
    if (!append(line))
        return std::nullopt;
    m_live.emplace(id, std::move(line));
    return id;
}

void ChangeJournal::undone(std::uint64_t id) {
    const auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    m_deadBytes += it->second.size();
    m_live.erase(it);
    // With no change left the file is truncated instead of marked, and clear() also resets
    // m_deadBytes.
    if (m_live.empty()) {
        clear();
        return;
    }
    const QByteArray line = makeLine({{QStringLiteral("undone"), double(id)}});
    append(line);
    m_deadBytes += line.size();
    qint64 liveBytes = 0;
    for (const auto& [liveId, liveLine] : m_live)
        liveBytes += liveLine.size();
    // Both conditions must hold: with 1.5 MiB dead against 2 MiB live, compaction waits.
    if (m_deadBytes > kDeadBytesLimit && m_deadBytes > liveBytes)
        rewriteLive();
}

bool ChangeJournal::rewriteLive() {
    QSaveFile next(m_path);
    if (!next.open(QIODevice::WriteOnly))
        return false;
    // m_file is closed before the commit and reopened after it, on failure too, so later appends
    // go to whatever file sits at m_path.
    m_file.close();
    next.write(headerLine());
    for (const auto& [id, line] : m_live)
        next.write(line);
    // commit() flushes the new file to disk before it takes the old one's place.
    if (!next.commit()) {
        openForAppend();
        return false;
    }
    syncFolder(m_folder);
    m_deadBytes = 0;
    return openForAppend();
}

} // namespace vc
