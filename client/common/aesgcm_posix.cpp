#include "client/common/aesgcm.h"

#include "client/base/sharedlibrary.h"

#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vc::aesgcm {

namespace {

#define VC_CRYPTO_ENTRIES(X)                                                                       \
    X(EVP_CIPHER_CTX_new)                                                                          \
    X(EVP_CIPHER_CTX_free)                                                                         \
    X(EVP_CIPHER_CTX_ctrl)                                                                         \
    X(EVP_aes_256_gcm)                                                                             \
    X(EVP_EncryptInit_ex)                                                                          \
    X(EVP_EncryptUpdate)                                                                           \
    X(EVP_EncryptFinal_ex)                                                                         \
    X(EVP_DecryptInit_ex)                                                                          \
    X(EVP_DecryptUpdate)                                                                           \
    X(EVP_DecryptFinal_ex)                                                                         \
    X(RAND_bytes)

struct CryptoApi {
#define VC_CRYPTO_SLOT(name) decltype(&::name) name = nullptr;
    VC_CRYPTO_ENTRIES(VC_CRYPTO_SLOT)
#undef VC_CRYPTO_SLOT
};

// Loaded with the first use: only a remembered password needs it, and linked in
// it would be loaded and relocated before the login window draws.
const CryptoApi* load() {
    SharedLibrary library("libcrypto.so.3");
    static CryptoApi api{};
#define VC_CRYPTO_TAKE(name) library.take(api.name, #name);
    VC_CRYPTO_ENTRIES(VC_CRYPTO_TAKE)
#undef VC_CRYPTO_TAKE
    return library.complete() ? &api : nullptr;
}

const CryptoApi* crypto() {
    static const CryptoApi* const api = load();
    return api;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { crypto()->EVP_CIPHER_CTX_free(ctx); }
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
    const CryptoApi* c = crypto();
    QByteArray out(size, '\0');
    if (!c || size <= 0 || c->RAND_bytes(bytes(out), size) != 1)
        return {};
    return out;
}

std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView plain) {
    const CryptoApi* c = crypto();
    if (!c || !sizesFit(key, nonce, aad, plain))
        return std::nullopt;
    QByteArray out(plain.size() + kTagBytes, '\0');
    Ctx ctx(c->EVP_CIPHER_CTX_new());
    int len = 0;
    if (!ctx ||
        c->EVP_EncryptInit_ex(ctx.get(), c->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        c->EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1 ||
        c->EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1 ||
        c->EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(plain), int(plain.size())) != 1)
        return std::nullopt;
    int total = len;
    if (c->EVP_EncryptFinal_ex(ctx.get(), bytes(out) + total, &len) != 1)
        return std::nullopt;
    total += len;
    if (total != plain.size() ||
        c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, bytes(out) + total) != 1)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> open(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView sealed) {
    const CryptoApi* c = crypto();
    if (!c || sealed.size() < kTagBytes || !sizesFit(key, nonce, aad, sealed))
        return std::nullopt;
    const qsizetype textLen = sealed.size() - kTagBytes;
    QByteArray tag = sealed.last(kTagBytes).toByteArray();
    QByteArray text(textLen, '\0');
    Ctx ctx(c->EVP_CIPHER_CTX_new());
    int len = 0;
    const bool ok =
        ctx &&
        c->EVP_DecryptInit_ex(ctx.get(), c->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
        c->EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1 &&
        c->EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) == 1 &&
        c->EVP_DecryptUpdate(ctx.get(), bytes(text), &len, bytes(sealed), int(textLen)) == 1 &&
        c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, bytes(tag)) == 1 &&
        c->EVP_DecryptFinal_ex(ctx.get(), bytes(text) + len, &len) == 1;
    if (!ok) {
        wipe(text);
        return std::nullopt;
    }
    return text;
}

void wipe(QByteArray& a) {
    // No need to load the library for this.
    if (!a.isEmpty())
        explicit_bzero(a.data(), static_cast<size_t>(a.size()));
    a.clear();
}

} // namespace vc::aesgcm
