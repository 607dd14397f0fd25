#include "client/common/aesgcm.h"

#include <windows.h>
// windows.h first: the CNG header needs its types.
#include <bcrypt.h>
#include <memory>

namespace vc::aesgcm {

namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

struct AlgorithmCloser {
    void operator()(void* h) const { BCryptCloseAlgorithmProvider(h, 0); }
};
using Algorithm = std::unique_ptr<void, AlgorithmCloser>;

struct KeyCloser {
    void operator()(void* h) const { BCryptDestroyKey(h); }
};
using Key = std::unique_ptr<void, KeyCloser>;

PUCHAR bytes(QByteArrayView a) {
    // CNG takes non-const buffers for input it only reads.
    return reinterpret_cast<PUCHAR>(const_cast<char*>(a.data()));
}

// An AES key in GCM mode; empty on failure.
Key makeKey(const QByteArray& key, Algorithm& alg) {
    BCRYPT_ALG_HANDLE a = nullptr;
    if (!succeeded(BCryptOpenAlgorithmProvider(&a, BCRYPT_AES_ALGORITHM, nullptr, 0)))
        return nullptr;
    alg.reset(a);
    static const wchar_t kMode[] = BCRYPT_CHAIN_MODE_GCM;
    if (!succeeded(BCryptSetProperty(a, BCRYPT_CHAINING_MODE,
                                     reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(kMode)),
                                     sizeof kMode, 0)))
        return nullptr;
    BCRYPT_KEY_HANDLE k = nullptr;
    if (!succeeded(BCryptGenerateSymmetricKey(a, &k, nullptr, 0, bytes(key), ULONG(key.size()), 0)))
        return nullptr;
    return Key(k);
}

BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO modeInfo(QByteArrayView nonce, QByteArrayView aad,
                                               PUCHAR tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = bytes(nonce);
    info.cbNonce = ULONG(nonce.size());
    info.pbAuthData = aad.isEmpty() ? nullptr : bytes(aad);
    info.cbAuthData = ULONG(aad.size());
    info.pbTag = tag;
    info.cbTag = kTagBytes;
    return info;
}

} // namespace

QByteArray randomBytes(int size) {
    QByteArray out(size, '\0');
    if (size <= 0 || !succeeded(BCryptGenRandom(nullptr, bytes(out), ULONG(size),
                                                BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return {};
    return out;
}

std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView plain) {
    if (!sizesFit(key, nonce, aad, plain))
        return std::nullopt;
    Algorithm alg;
    const Key k = makeKey(key, alg);
    if (!k)
        return std::nullopt;
    QByteArray out(plain.size() + kTagBytes, '\0');
    PUCHAR tag = reinterpret_cast<PUCHAR>(out.data()) + plain.size();
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = modeInfo(nonce, aad, tag);
    ULONG written = 0;
    if (!succeeded(BCryptEncrypt(
            k.get(), plain.isEmpty() ? nullptr : bytes(plain), ULONG(plain.size()), &info, nullptr,
            0, reinterpret_cast<PUCHAR>(out.data()), ULONG(plain.size()), &written, 0)) ||
        written != ULONG(plain.size())) {
        wipe(out);
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> open(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView sealed) {
    if (sealed.size() < kTagBytes || !sizesFit(key, nonce, aad, sealed))
        return std::nullopt;
    const qsizetype textLen = sealed.size() - kTagBytes;
    Algorithm alg;
    const Key k = makeKey(key, alg);
    if (!k)
        return std::nullopt;
    QByteArray tag = sealed.last(kTagBytes).toByteArray();
    QByteArray text(textLen, '\0');
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info =
        modeInfo(nonce, aad, reinterpret_cast<PUCHAR>(tag.data()));
    ULONG written = 0;
    // A wrong tag fails the call (STATUS_AUTH_TAG_MISMATCH); nothing is returned.
    if (!succeeded(BCryptDecrypt(k.get(), textLen ? bytes(sealed) : nullptr, ULONG(textLen), &info,
                                 nullptr, 0, reinterpret_cast<PUCHAR>(text.data()), ULONG(textLen),
                                 &written, 0)) ||
        written != ULONG(textLen)) {
        wipe(text);
        return std::nullopt;
    }
    return text;
}

void wipe(QByteArray& a) {
    if (!a.isEmpty())
        SecureZeroMemory(a.data(), static_cast<SIZE_T>(a.size()));
    a.clear();
}

} // namespace vc::aesgcm
