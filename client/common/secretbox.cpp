#include "client/common/secretbox.h"

#include "client/platform/keystore.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vc {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// Binds a value to its format, so a future format cannot be fed to this one.
constexpr char kAad[] = "vcp1";
// The remembered password is short; anything far larger is not ours.
constexpr qsizetype kMaxStoredChars = 64 * 1024;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

unsigned char* bytes(QByteArray& a) {
    return reinterpret_cast<unsigned char*>(a.data());
}
const unsigned char* bytes(const QByteArray& a) {
    return reinterpret_cast<const unsigned char*>(a.constData());
}
const unsigned char* aad() {
    return reinterpret_cast<const unsigned char*>(kAad);
}

void wipe(QByteArray& a) {
    if (!a.isEmpty())
        OPENSSL_cleanse(a.data(), static_cast<size_t>(a.size()));
    a.clear();
}

} // namespace

SecretBox::SecretBox(KeyStore& keys) : m_keys(keys) {}

SecretBox::~SecretBox() {
    wipe(m_key);
}

bool SecretBox::isProtected(const QString& stored) {
    return stored.startsWith(kPrefix);
}

bool SecretBox::loadKey(bool create) const {
    if (m_key.size() == kKeyBytes)
        return true;
    m_key = m_keys.read(kKeyBytes);
    if (m_key.size() == kKeyBytes || !create)
        return m_key.size() == kKeyBytes;
    QByteArray fresh(kKeyBytes, '\0');
    if (RAND_bytes(bytes(fresh), kKeyBytes) != 1)
        return false;
    m_key = m_keys.create(fresh);
    wipe(fresh);
    return m_key.size() == kKeyBytes;
}

QString SecretBox::protect(const QString& plain) {
    std::lock_guard lock(m_mutex);
    if (!loadKey(true))
        return {};
    QByteArray text = plain.toUtf8();
    QByteArray out(kNonceBytes + text.size() + kTagBytes, '\0');
    if (RAND_bytes(bytes(out), kNonceBytes) != 1) {
        wipe(text);
        return {};
    }
    unsigned char* const body = bytes(out) + kNonceBytes;
    Ctx ctx(EVP_CIPHER_CTX_new());
    const auto seal = [&] {
        int len = 0;
        if (!ctx ||
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(m_key), bytes(out)) != 1 ||
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad(), static_cast<int>(sizeof kAad - 1)) !=
                1 ||
            EVP_EncryptUpdate(ctx.get(), body, &len, bytes(text), static_cast<int>(text.size())) !=
                1)
            return false;
        int total = len;
        if (EVP_EncryptFinal_ex(ctx.get(), body + total, &len) != 1)
            return false;
        total += len;
        return total == text.size() &&
               EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, body + total) == 1;
    };
    const bool ok = seal();
    wipe(text);
    if (!ok)
        return {};
    return kPrefix + QString::fromLatin1(out.toBase64());
}

QString SecretBox::unprotect(const QString& stored) const {
    return tryUnprotect(stored).value_or(QString());
}

std::optional<QString> SecretBox::tryUnprotect(const QString& stored) const {
    if (!isProtected(stored))
        return stored;
    if (stored.size() > kMaxStoredChars)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < kNonceBytes + kTagBytes)
        return std::nullopt;
    const QByteArray& blob = decoded.decoded;
    const int textLen = static_cast<int>(blob.size() - kNonceBytes - kTagBytes);

    std::lock_guard lock(m_mutex);
    if (!loadKey(false))
        return std::nullopt;
    QByteArray tag = blob.right(kTagBytes);
    QByteArray text(textLen, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(m_key), bytes(blob)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad(), static_cast<int>(sizeof kAad - 1)) ==
            1 &&
        EVP_DecryptUpdate(ctx.get(), bytes(text), &len, bytes(blob) + kNonceBytes, textLen) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), bytes(text) + len, &len) == 1;
    std::optional<QString> plain;
    if (ok)
        plain = QString::fromUtf8(text);
    wipe(text);
    return plain;
}

} // namespace vc
