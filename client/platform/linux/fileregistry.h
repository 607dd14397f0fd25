#pragma once

#include "client/platform/registry.h"
#include "client/platform/registrytree.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>

namespace vc {

// The Registry seam on files under a root folder: one JSON file per hive. Every
// read loads the file again, so writes of other processes show at once; every
// write is a read-modify-write under a lock file that replaces the file atomically.
//
// Damage costs at most the last write: each write first keeps the file it replaces
// as "<file>.bak". A file that does not parse (or has the wrong shape) is read
// through its backup; the next start or write sets it aside as
// "<file>.corrupt-<UTC time>" (the newest few are kept) and puts the backup in its
// place. Temporary files of a write that was killed are removed the same way.
// A file that cannot be opened at all reads as an empty hive and is never replaced.
class FileRegistry : public Registry {
public:
    static constexpr int kKeptCorruptCopies = 5;

    // Points of a store write, in order; tests stop the process there.
    enum class WriteStep { BackupWritten, TempWritten, Renamed };
    using StepHook = std::function<void(WriteStep)>;

    explicit FileRegistry(QString root, StepHook atStep = {});

    QString root() const { return root_; }
    QString hiveFile(Hive hive) const;
    QString backupFile(Hive hive) const;

    bool keyExists(Hive hive, const QString& path) const override;
    bool createKey(Hive hive, const QString& path) override;
    std::optional<RegValue> readValue(Hive hive, const QString& path,
                                      const QString& name) const override;
    bool writeValue(Hive hive, const QString& path, const QString& name,
                    const RegValue& value) override;
    bool deleteValue(Hive hive, const QString& path, const QString& name) override;
    QStringList valueNames(Hive hive, const QString& path) const override;
    // The machine and the store's folder.
    QString storeIdentity() const override;

private:
    enum class Load { Missing, Ok, Unreadable, Corrupt };
    struct Loaded {
        Load state = Load::Missing;
        RegistryTree tree;
        QByteArray bytes; // the file as read, when it is good
    };
    static Loaded loadFile(const QString& file);
    // The hive as readers see it: the file, or its backup when the file is damaged.
    RegistryTree read(Hive hive) const;
    // Under the lock: removes what killed writes left, sets a damaged file aside and
    // restores the backup. Returns the hive file as it then stands.
    Loaded recoverLocked(Hive hive);
    bool replaceFile(const QString& file, const QByteArray& bytes, bool announceSteps);
    // Runs change on the current hive under the lock and saves it when it returns true.
    template <typename Change> bool modify(Hive hive, Change change);

    QString root_;
    StepHook atStep_;
    std::mutex mutex_; // one writer per process; the lock file covers other processes
};

} // namespace vc
