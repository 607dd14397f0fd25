#pragma once

#include "client/platform/keystore.h"

namespace vc {

// The KeyStore seam on a file "secret.key" (mode 0600) in a folder: read
// without following a link, written whole under a private name and linked
// into place, so nobody ever reads a short key or one with loose permissions.
class FileKeyStore : public KeyStore {
public:
    static constexpr QLatin1StringView kFileName{"secret.key"};

    explicit FileKeyStore(QString folder);
    QString path() const;

    QByteArray read(int size) const override;
    QByteArray create(const QByteArray& key) override;

private:
    QString m_folder;
};

} // namespace vc
