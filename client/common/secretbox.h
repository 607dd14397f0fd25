#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

namespace vc {

// Protects short secrets (the remembered password) at rest: AES-256-GCM under a
// random key kept in "secret.key" (mode 0600) under the store root. Protected
// values carry a prefix, so a plain value written by an older client is told apart
// and still read back as it is.
class SecretBox {
public:
    static constexpr QLatin1StringView kPrefix{"vcp1:"};
    static constexpr QLatin1StringView kKeyFileName{"secret.key"};

    explicit SecretBox(QString storeRoot);
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    QString keyFile() const;

    // "vcp1:" + base64(nonce | ciphertext | tag). Creates the key on first use;
    // empty when no key can be had (the caller then stores nothing readable).
    QString protect(const QString& plain);
    // The plain text of a protected value; a value without the prefix is returned as
    // it is. A protected value that does not decrypt (key missing or damaged, other
    // key, value damaged) is empty.
    QString unprotect(const QString& stored) const;
    // The same, but nothing when a protected value cannot be read.
    std::optional<QString> tryUnprotect(const QString& stored) const;
    static bool isProtected(const QString& stored);

private:
    // The key from the file, or a new one written there when `create` is set.
    bool loadKey(bool create) const;

    QString m_root;
    mutable std::mutex m_mutex;
    mutable QByteArray m_key; // 32 bytes once loaded; wiped on destruction
};

} // namespace vc
