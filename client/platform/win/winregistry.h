#pragma once

#include "client/platform/registry.h"

namespace vc {

// The Win32 registry through its wide-character functions. The 64-bit view is
// used, so a 64-bit client and the system read the same keys.
class WinRegistry : public Registry {
public:
    bool keyExists(Hive hive, const QString& path) const override;
    bool createKey(Hive hive, const QString& path) override;
    std::optional<RegValue> readValue(Hive hive, const QString& path,
                                      const QString& name) const override;
    bool writeValue(Hive hive, const QString& path, const QString& name,
                    const RegValue& value) override;
    bool deleteValue(Hive hive, const QString& path, const QString& name) override;
    QStringList valueNames(Hive hive, const QString& path) const override;
};

} // namespace vc
