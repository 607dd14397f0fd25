#pragma once

#include "client/platform/registry.h"

#include <QMap>

namespace vctest {

// A registry in memory for tests of code above the seam. Paths compare
// case-insensitively; `refuseCreate` makes every key creation fail.
class MemRegistry : public vc::Registry {
public:
    bool refuseCreate = false;
    QStringList created; // every successful createKey path, as given

    bool keyExists(vc::Hive hive, const QString& path) const override {
        return m_keys.contains(id(hive, path));
    }
    bool createKey(vc::Hive hive, const QString& path) override {
        if (refuseCreate)
            return false;
        created.append(path);
        m_keys[id(hive, path)];
        return true;
    }
    std::optional<vc::RegValue> readValue(vc::Hive hive, const QString& path,
                                          const QString& name) const override {
        const auto key = m_keys.constFind(id(hive, path));
        if (key == m_keys.cend() || !key->contains(name.toCaseFolded()))
            return std::nullopt;
        return key->value(name.toCaseFolded());
    }
    bool writeValue(vc::Hive hive, const QString& path, const QString& name,
                    const vc::RegValue& value) override {
        const auto key = m_keys.find(id(hive, path));
        if (key == m_keys.end())
            return false;
        key->insert(name.toCaseFolded(), value);
        return true;
    }
    bool deleteValue(vc::Hive hive, const QString& path, const QString& name) override {
        const auto key = m_keys.find(id(hive, path));
        return key != m_keys.end() && key->remove(name.toCaseFolded()) > 0;
    }
    QStringList valueNames(vc::Hive hive, const QString& path) const override {
        return m_keys.value(id(hive, path)).keys();
    }

private:
    static QString id(vc::Hive hive, const QString& path) {
        QString p = path.toCaseFolded();
        if (p.startsWith(QLatin1Char('\\')))
            p.remove(0, 1);
        return QString::number(static_cast<int>(hive)) + QLatin1Char(':') + p;
    }
    QMap<QString, QMap<QString, vc::RegValue>> m_keys;
};

} // namespace vctest
