#pragma once

#include <QByteArray>
#include <QString>

namespace vc {

// Where the key that protects remembered secrets is kept. The key never leaves
// the machine and is readable by the user only.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The stored key when it has exactly `size` bytes; empty otherwise (none
    // stored, damaged, or not a plain private file).
    virtual QByteArray read(int size) const = 0;
    // Stores `key` where no key of its size is yet. A key that another process
    // stored meanwhile wins and is returned instead; empty when none could be
    // stored.
    virtual QByteArray create(const QByteArray& key) = 0;
};

} // namespace vc
