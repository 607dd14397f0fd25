#pragma once

#include "client/platform/registry.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace vc {

// One hive of registry keys in memory: the logic shared by the simulated registry
// and the file store. Key and value names compare case-insensitively and keep the
// spelling they were created with. Not thread-safe; owners lock around it.
class RegistryTree {
public:
    RegistryTree();
    ~RegistryTree();
    RegistryTree(RegistryTree&&) noexcept;
    RegistryTree& operator=(RegistryTree&&) noexcept;

    // Components of a key path; empty components (leading, trailing or doubled "\")
    // are dropped, so "\A\\B\" names the same key as "A\B".
    static QStringList splitPath(const QString& path);

    bool keyExists(const QString& path) const;
    bool createKey(const QString& path);
    std::optional<RegValue> readValue(const QString& path, const QString& name) const;
    bool writeValue(const QString& path, const QString& name, const RegValue& value);
    bool deleteValue(const QString& path, const QString& name);
    QStringList valueNames(const QString& path) const;

    QJsonObject toJson() const;
    // nullopt for anything that is not exactly the shape toJson writes.
    static std::optional<RegistryTree> fromJson(const QJsonObject& json);

private:
    struct Node;
    const Node* find(const QString& path) const;
    Node* find(const QString& path);
    std::unique_ptr<Node> root_;
};

} // namespace vc
