#pragma once

#include "client/platform/keystore.h"

#include <QString>

namespace vc {

// The KeyStore seam on Windows: "secret.key" in a folder, holding the key as
// the data protection API sealed it for the current user, so the file is of
// no use to another account or machine. Written whole under a private name and
// moved into place without replacing, so the first key stored wins.
class WinKeyStore : public KeyStore {
public:
    static constexpr QLatin1StringView kFileName{"secret.key"};

    explicit WinKeyStore(QString folder);
    QString path() const;

    QByteArray read(int size) const override;
    QByteArray create(const QByteArray& key) override;

private:
    QString m_folder;
};

} // namespace vc
