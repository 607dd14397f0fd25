#pragma once

#include "client/platform/registry.h"

#include <QString>

#include <array>
#include <optional>

namespace vc {

using TenFields = std::array<QString, 10>;

// Splits at every occurrence of the separator: empty pieces between separators
// are dropped, the piece after the last separator is kept even when empty, the
// first ten pieces fill the slots. An empty separator gives the whole text in
// slot 1.
TenFields splitTen(const QString& text, const QString& separator);

// The string tool: one current text plus a registry accessor. A plain value
// type; copies share the registry they were given, which must outlive them.
class strings {
public:
    strings() = default;
    explicit strings(Registry* registry) : m_registry(registry) {}

    void setText(const QString& text) { m_text = text; }
    QString text() const { return m_text; }

    TenFields split(const QString& separator) const { return splitTen(m_text, separator); }
    // Replaces every occurrence (case-sensitive); an empty `from` changes nothing.
    QString replace(const QString& from, const QString& to, bool store = false);

    // Registry accessor. The root starts at the current user's hive.
    void setRegistry(Registry* registry) { m_registry = registry; }
    void setRoot(Hive root);
    Hive root() const { return m_root; }
    // Opens the key below the root, creating it when missing. On failure no
    // key is open: reads give their defaults and writes fail.
    bool openKey(const QString& path);
    QString currentKey() const { return m_key; }
    void selectValue(const QString& name) { m_valueName = name; }
    QString valueName() const { return m_valueName; }

    // ""/false/0 when the value is missing, of the other kind, or unreadable.
    QString readText() const;
    bool readBool() const;
    int readInteger() const;
    bool writeText(const QString& value);
    bool writeBool(bool value);
    bool writeInteger(int value);

private:
    std::optional<RegValue> readCurrent(RegValue::Kind kind) const;
    bool writeCurrent(const RegValue& value);

    QString m_text;
    Registry* m_registry = nullptr; // not owned
    Hive m_root = Hive::CurrentUser;
    QString m_key;
    bool m_keyOpen = false;
    QString m_valueName;
};

} // namespace vc
