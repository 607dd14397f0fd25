#include "client/common/aesgcm.h"

#include "client/base/sharedlibrary.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nettle/gcm.h>
#include <nettle/memops.h>
#include <sys/random.h>

namespace vc::aesgcm {

namespace {

// Nettle rather than libcrypto: it has no providers or configuration to set up
// and a few hundred symbols to bind, so reading a remembered password while the
// login window is built costs a fraction of a millisecond instead of several.
#define VC_NETTLE_ENTRIES(X)                                                                       \
    X(nettle_gcm_aes256_set_key)                                                                   \
    X(nettle_gcm_aes256_set_iv)                                                                    \
    X(nettle_gcm_aes256_update)                                                                    \
    X(nettle_gcm_aes256_encrypt)                                                                   \
    X(nettle_gcm_aes256_decrypt)                                                                   \
    X(nettle_gcm_aes256_digest)                                                                    \
    X(nettle_memeql_sec)

struct NettleApi {
#define VC_NETTLE_SLOT(name) decltype(&::name) name = nullptr;
    VC_NETTLE_ENTRIES(VC_NETTLE_SLOT)
#undef VC_NETTLE_SLOT
};

// Loaded with the first use: only a remembered password needs it.
const NettleApi* load() {
    SharedLibrary library("libnettle.so.8");
    static NettleApi api{};
#define VC_NETTLE_TAKE(name) library.take(api.name, #name);
    VC_NETTLE_ENTRIES(VC_NETTLE_TAKE)
#undef VC_NETTLE_TAKE
    return library.complete() ? &api : nullptr;
}

const NettleApi* nettle() {
    static const NettleApi* const api = load();
    return api;
}

// The key schedule, wiped when it goes.
class Gcm {
public:
    Gcm(const NettleApi& n, const QByteArray& key, QByteArrayView nonce, QByteArrayView aad)
        : m_n(n) {
        m_n.nettle_gcm_aes256_set_key(&m_ctx, bytes(key));
        m_n.nettle_gcm_aes256_set_iv(&m_ctx, size_t(nonce.size()), bytes(nonce));
        m_n.nettle_gcm_aes256_update(&m_ctx, size_t(aad.size()), bytes(aad));
    }
    ~Gcm() { explicit_bzero(&m_ctx, sizeof m_ctx); }
    Gcm(const Gcm&) = delete;
    Gcm& operator=(const Gcm&) = delete;

    void encrypt(QByteArrayView in, char* out) {
        m_n.nettle_gcm_aes256_encrypt(&m_ctx, size_t(in.size()), out8(out), bytes(in));
    }
    void decrypt(QByteArrayView in, char* out) {
        m_n.nettle_gcm_aes256_decrypt(&m_ctx, size_t(in.size()), out8(out), bytes(in));
    }
    void tag(char* out) { m_n.nettle_gcm_aes256_digest(&m_ctx, kTagBytes, out8(out)); }

private:
    static const uint8_t* bytes(QByteArrayView a) {
        return reinterpret_cast<const uint8_t*>(a.data());
    }
    static uint8_t* out8(char* p) { return reinterpret_cast<uint8_t*>(p); }

    const NettleApi& m_n;
    gcm_aes256_ctx m_ctx{};
};

} // namespace

QByteArray randomBytes(int size) {
    if (size <= 0)
        return {};
    QByteArray out(size, '\0');
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = getrandom(out.data() + done, size_t(out.size() - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        done += n;
    }
    return out;
}

std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView plain) {
    const NettleApi* n = nettle();
    if (!n || !sizesFit(key, nonce, aad, plain))
        return std::nullopt;
    QByteArray out(plain.size() + kTagBytes, '\0');
    Gcm gcm(*n, key, nonce, aad);
    gcm.encrypt(plain, out.data());
    gcm.tag(out.data() + plain.size());
    return out;
}

std::optional<QByteArray> open(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView sealed) {
    const NettleApi* n = nettle();
    if (!n || sealed.size() < kTagBytes || !sizesFit(key, nonce, aad, sealed))
        return std::nullopt;
    const QByteArrayView text = sealed.first(sealed.size() - kTagBytes);
    QByteArray plain(text.size(), '\0');
    char tag[kTagBytes];
    Gcm gcm(*n, key, nonce, aad);
    gcm.decrypt(text, plain.data());
    gcm.tag(tag);
    if (!n->nettle_memeql_sec(tag, sealed.last(kTagBytes).data(), kTagBytes)) {
        wipe(plain);
        return std::nullopt;
    }
    return plain;
}

void wipe(QByteArray& a) {
    if (!a.isEmpty())
        explicit_bzero(a.data(), static_cast<size_t>(a.size()));
    a.clear();
}

} // namespace vc::aesgcm
