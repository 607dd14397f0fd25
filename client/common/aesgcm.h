#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// AES-256-GCM and a strong random source, from the system's own crypto library
// (Nettle on POSIX, CNG on Windows).
namespace vc::aesgcm {

inline constexpr int kKeyBytes = 32;
inline constexpr int kNonceBytes = 12;
inline constexpr int kTagBytes = 16;

// Sizes both forms accept: a whole key and nonce, and lengths an int holds.
inline bool sizesFit(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                     QByteArrayView text) {
    return key.size() == kKeyBytes && nonce.size() == kNonceBytes && aad.size() < (1 << 30) &&
           text.size() < (1 << 30);
}

// `size` bytes from the system's random source; empty when it fails.
QByteArray randomBytes(int size);
// Ciphertext followed by the tag; nothing on failure.
std::optional<QByteArray> seal(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView plain);
// The plain text of ciphertext followed by its tag; nothing when the tag does not
// match or the key is wrong.
std::optional<QByteArray> open(const QByteArray& key, QByteArrayView nonce, QByteArrayView aad,
                               QByteArrayView sealed);
// Overwrites the bytes in a way the compiler keeps, then empties the array.
void wipe(QByteArray& bytes);

} // namespace vc::aesgcm
