/*
 * Computes SHA-256 piece by piece through an OpenSSL digest context held behind a pointer. ok_
 * latches the first failure, so every later add and hex call reports failure.
 */
#include "updater/sha256stream.h"

#include <QByteArray>
#include <openssl/evp.h>

namespace vc {

struct Sha256Stream::Ctx {
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> md{EVP_MD_CTX_new()};
};

Sha256Stream::Sha256Stream() : ctx_(std::make_unique<Ctx>()) {
    ok_ = ctx_->md && EVP_DigestInit_ex(ctx_->md.get(), EVP_sha256(), nullptr) == 1;
}

Sha256Stream::~Sha256Stream() = default;

bool Sha256Stream::add(const char* data, size_t size) {
    ok_ = ok_ && EVP_DigestUpdate(ctx_->md.get(), data, size) == 1;
    return ok_;
}

QString Sha256Stream::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_->md.get(), digest, &length) != 1)
        return {};
    // Finalising uses up the context, so a second hex call returns an empty string.
    ok_ = false;
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

} // namespace vc
