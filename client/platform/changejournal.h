#pragma once

#include "client/platform/filelock.h"

#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vc {

// A write-ahead journal of the changes the client makes to the machine, so a
// run that is killed can be undone by the next one. Each change is written and
// flushed to disk (fsync) before it is made; its undo marks it undone; when no
// change is left the file is emptied. One line per record:
//
//   <16 hex digits of SHA-256 of the JSON> <JSON object>
//
// The first line names the format and the scope; then {"id":N,"change":{...}}
// and {"undone":N}. What a change holds is the caller's business.
// One run at a time holds the journal (a lock file beside it).
class ChangeJournal {
public:
    // What the entries were made on: texts that differ whenever the routing
    // table or the registry store is another one (another boot, namespace,
    // machine, or a simulated machine that lived in memory).
    struct Scope {
        QString routes;
        QString registry;
        bool operator==(const Scope&) const = default;
    };
    struct Entry {
        std::uint64_t id = 0;
        QJsonObject change;
    };
    // What an earlier run left: the changes not undone, oldest first.
    struct Leftover {
        Scope scope;
        std::vector<Entry> entries;
        QStringList messages;
    };

    static constexpr int kVersion = 1;

    // The journal file "changes.journal" in `folder` (created when missing).
    ChangeJournal(const QString& folder, Scope scope);
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // False when another run holds the journal or its folder cannot be written;
    // then nothing is read or recorded.
    bool usable() const { return m_lock && m_lock->locked(); }
    QString path() const { return m_path; }
    const Scope& scope() const { return m_scope; }

    // Reads what an earlier run left. A file that cannot be read whole is moved
    // aside (never deleted) and its valid prefix returned.
    Leftover leftover();
    // Empties the file: the leftover has been dealt with.
    bool clear();

    // Appends a change and returns once it is on disk; nullopt when it could not be.
    std::optional<std::uint64_t> record(const QJsonObject& change);
    // The change has been undone.
    void undone(std::uint64_t id);
    std::size_t live() const { return m_live.size(); }

private:
    QByteArray headerLine() const;
    bool openForAppend();
    bool append(const QByteArray& line);
    bool rewriteLive();
    QString keepAside();

    QString m_folder;
    QString m_path;
    Scope m_scope;
    std::optional<FileLock> m_lock;
    QFile m_file;
    std::map<std::uint64_t, QByteArray> m_live; // id -> its line
    qint64 m_deadBytes = 0;
    std::uint64_t m_nextId = 1;
};

} // namespace vc
