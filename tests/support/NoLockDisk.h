#pragma once

#include "PassThroughDisk.h"

namespace testing_support {

// A folder on a file system that refuses flock() with "No locks available", as a network mount
// without its lock service does, while it keeps every other call. It keeps fcntl() record locks
// (the kernel then keeps them itself), or refuses them too, as such a mount does where flock() is
// carried by record locks. error() tells why it could not be made, for the test to skip with.
class NoLockDisk {
public:
    enum class Refuses { Flock, EveryLock };

    explicit NoLockDisk(Refuses refuses = Refuses::Flock)
        : m_disk({.refuseFlock = true, .refuseRecordLocks = refuses == Refuses::EveryLock}) {}

    [[nodiscard]] const QString& error() const { return m_disk.error(); }
    [[nodiscard]] QString path() const { return m_disk.path(); }

private:
    PassThroughDisk m_disk;
};

} // namespace testing_support
