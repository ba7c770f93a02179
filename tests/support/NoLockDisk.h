#pragma once

#include "PassThroughDisk.h"

namespace testing_support {

// A folder on a file system that refuses flock() with "No locks available", as a network mount
// without its lock service does, while it keeps every other call (and fcntl() record locks, which
// the kernel then keeps itself). error() tells why it could not be made, for the test to skip.
class NoLockDisk {
public:
    NoLockDisk() : m_disk({.refuseFlock = true}) {}

    [[nodiscard]] const QString& error() const { return m_disk.error(); }
    [[nodiscard]] QString path() const { return m_disk.path(); }

private:
    PassThroughDisk m_disk;
};

} // namespace testing_support
