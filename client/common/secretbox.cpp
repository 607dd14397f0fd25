/*
 * Seals and opens short secrets with AES-GCM, loading or creating the key through the key store on
 * first need and caching it in the box. protect() and tryUnprotect() both hold the mutex while
 * they touch the cached key. The stored form is the prefix plus base64 of the nonce followed by
 * the sealed bytes, and tryUnprotect splits it again at the nonce length. Buffers holding key
 * material or plain text are wiped after use.
 */
#include "client/common/secretbox.h"

#include "client/common/aesgcm.h"
#include "client/platform/keystore.h"

namespace vc {

namespace {

using aesgcm::kKeyBytes;
using aesgcm::kNonceBytes;
using aesgcm::kTagBytes;
using aesgcm::wipe;
// Binds a value to its format, so a future format cannot be fed to this one.
constexpr QByteArrayView kAad("vcp1");
// The remembered password is short; anything far larger is not ours.
constexpr qsizetype kMaxStoredChars = 64 * 1024;

} // namespace

SecretBox::SecretBox(KeyStore& keys) : m_keys(keys) {}

SecretBox::~SecretBox() {
    wipe(m_key);
}

bool SecretBox::isProtected(const QString& stored) {
    return stored.startsWith(kPrefix);
}

bool SecretBox::loadKey(bool create) const {
    // Once a key of the right size is cached, the store is not asked again.
    if (m_key.size() == kKeyBytes)
        return true;
    m_key = m_keys.read(kKeyBytes);
    // Without create, a missing or wrongly sized stored key fails and nothing is written.
    if (m_key.size() == kKeyBytes || !create)
        return m_key.size() == kKeyBytes;
    QByteArray fresh = aesgcm::randomBytes(kKeyBytes);
    if (fresh.size() != kKeyBytes)
        return false;
    // The cached key is what create() returns, and success needs it to be exactly the key size.
    m_key = m_keys.create(fresh);
    wipe(fresh);
    return m_key.size() == kKeyBytes;
}

QString SecretBox::protect(const QString& plain) {
    std::lock_guard lock(m_mutex);
    if (!loadKey(true))
        return {};
    // A fresh random nonce for each call, so protecting the same text twice gives different
    // results.
    const QByteArray nonce = aesgcm::randomBytes(kNonceBytes);
    if (nonce.size() != kNonceBytes)
        return {};
    QByteArray text = plain.toUtf8();
    std::optional<QByteArray> sealed = aesgcm::seal(m_key, nonce, kAad, text);
    wipe(text);
    if (!sealed)
        return {};
    // The nonce goes first so tryUnprotect can take it from the front.
    return kPrefix + QString::fromLatin1((nonce + *sealed).toBase64());
}

QString SecretBox::unprotect(const QString& stored) const {
    return tryUnprotect(stored).value_or(QString());
}

std::optional<QString> SecretBox::tryUnprotect(const QString& stored) const {
    if (!isProtected(stored))
        return stored;
    // The length is checked before decoding, which bounds the work done on an oversized value.
    if (stored.size() > kMaxStoredChars)
        return std::nullopt;
    // Decoding aborts on any stray character instead of skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Anything shorter than a nonce plus a tag cannot hold a valid seal.
    if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const QByteArray& blob = decoded.decoded;

    std::lock_guard lock(m_mutex);
    // Reading never creates a key, since a new key could not open values sealed under an old one.
    if (!loadKey(false))
        return std::nullopt;
    std::optional<QByteArray> text = aesgcm::open(m_key, QByteArrayView(blob).first(kNonceBytes),
                                                  kAad, QByteArrayView(blob).sliced(kNonceBytes));
    if (!text)
        return std::nullopt;
    std::optional<QString> plain = QString::fromUtf8(*text);
    wipe(*text);
    return plain;
}

} // namespace vc
