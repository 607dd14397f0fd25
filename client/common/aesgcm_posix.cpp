#include "client/common/aesgcm.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vc::aesgcm {

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const unsigned char* bytes(QByteArrayView a) {
    return reinterpret_cast<const unsigned char*>(a.data());
}
unsigned char* bytes(QByteArray& a) {
    return reinterpret_cast<unsigned char*>(a.data());
}

} // namespace

QByteArray randomBytes(int size) {
    QByteArray out(size, '\0');
    if (size <= 0 || RAND_bytes(bytes(out), size) != 1)
        return {};
    return out;
}

std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView plain) {
    if (!sizesFit(key, nonce, aad, plain))
        return std::nullopt;
    QByteArray out(plain.size() + kTagBytes, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plain), int(plain.size())) != 1)
        return std::nullopt;
    int total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        return std::nullopt;
    total += len;
    if (total != plain.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, bytes(out) + total) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> open(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView sealed) {
    if (sealed.size() < kTagBytes || !sizesFit(key, nonce, aad, sealed))
        return std::nullopt;
    const qsizetype textLen = sealed.size() - kTagBytes;
    QByteArray tag = sealed.last(kTagBytes).toByteArray();
    QByteArray text(textLen, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), bytes(text), &len, bytes(sealed), int(textLen)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), bytes(text) + len, &len) == 1;
    if (!ok) {
        wipe(text);
        return std::nullopt;
    }
    return text;
}

void wipe(QByteArray& a) {
    if (!a.isEmpty())
        OPENSSL_cleanse(a.data(), static_cast<size_t>(a.size()));
    a.clear();
}

} // namespace vc::aesgcm
