#pragma once

#include <QString>
#include <cstddef>
#include <memory>

namespace vc {

// SHA-256 over data that arrives in pieces. OpenSSL's, which uses the CPU's
// digest instructions: several times faster than a portable one on a large file.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    bool add(const char* data, size_t size);
    // Lower-case hex of everything added; empty when the digest failed.
    QString hex();

private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
    bool ok_ = false;
};

} // namespace vc
