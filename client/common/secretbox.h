#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

namespace vc {

class KeyStore;

// Protects short secrets (the remembered password) at rest: AES-256-GCM under a
// random key that the platform's key store keeps private to the user. Protected
// values carry a prefix, so a plain value written by an older client is told apart
// and still read back as it is.
class SecretBox {
public:
    static constexpr QLatin1StringView kPrefix{"vcp1:"};

    // `keys` must outlive the box.
    explicit SecretBox(KeyStore& keys);
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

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
    // The stored key, or a new one stored when `create` is set.
    bool loadKey(bool create) const;

    KeyStore& m_keys;
    mutable std::mutex m_mutex;
    mutable QByteArray m_key; // 32 bytes once loaded; wiped on destruction
};

} // namespace vc
