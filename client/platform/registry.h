#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace vc {

enum class Hive { CurrentUser, LocalMachine };

// A registry value. Only the two kinds the client stores: text (REG_SZ) and
// 32-bit integers (REG_DWORD, which also holds booleans as 0/1).
struct RegValue {
    enum class Kind { Text, Integer };
    Kind kind = Kind::Text;
    QString text;
    std::uint32_t integer = 0;

    static RegValue ofText(const QString& t) { return {Kind::Text, t, 0}; }
    static RegValue ofInteger(std::uint32_t v) { return {Kind::Integer, {}, v}; }
    bool operator==(const RegValue&) const = default;
};

// Key paths use "\" between components and compare case-insensitively, as on
// Windows. A leading "\" is ignored.
class Registry {
public:
    virtual ~Registry() = default;
    virtual bool keyExists(Hive hive, const QString& path) const = 0;
    // Creates the key and its parents when missing; false when the store refuses.
    virtual bool createKey(Hive hive, const QString& path) = 0;
    virtual std::optional<RegValue> readValue(Hive hive, const QString& path,
                                              const QString& name) const = 0;
    // Fails when the key does not exist.
    virtual bool writeValue(Hive hive, const QString& path, const QString& name,
                            const RegValue& value) = 0;
    virtual bool deleteValue(Hive hive, const QString& path, const QString& name) = 0;
    virtual QStringList valueNames(Hive hive, const QString& path) const = 0;
    // Names this very store, as RouteTable::identity() names a table.
    virtual QString storeIdentity() const {
        return QStringLiteral("unknown ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
};

} // namespace vc
