#pragma once

#include "client/platform/registry.h"
#include "client/platform/registrytree.h"

#include <QString>
#include <mutex>
#include <optional>

namespace vc {

// The Registry seam on files under a root folder: one JSON file per hive. Every
// read loads the file again, so writes of other processes show at once; every
// write is a read-modify-write under a lock file that replaces the file atomically. A file
// that cannot be read or parsed reads as an empty hive. Writes fail while the file
// cannot be opened; one that does not parse is kept as "<file>.corrupt" by the next write.
class FileRegistry : public Registry {
public:
    explicit FileRegistry(QString root);

    QString root() const { return root_; }
    QString hiveFile(Hive hive) const;

    bool keyExists(Hive hive, const QString& path) const override;
    bool createKey(Hive hive, const QString& path) override;
    std::optional<RegValue> readValue(Hive hive, const QString& path,
                                      const QString& name) const override;
    bool writeValue(Hive hive, const QString& path, const QString& name,
                    const RegValue& value) override;
    bool deleteValue(Hive hive, const QString& path, const QString& name) override;
    QStringList valueNames(Hive hive, const QString& path) const override;

private:
    enum class Load { Missing, Ok, Unreadable, Corrupt };
    Load load(Hive hive, RegistryTree& tree) const;
    RegistryTree read(Hive hive) const;
    // Runs change on the current hive under the lock and saves it when it returns true.
    template <typename Change> bool modify(Hive hive, Change change);

    QString root_;
    std::mutex mutex_; // one writer per process; the lock file covers other processes
};

} // namespace vc
