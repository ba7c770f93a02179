#pragma once

#include <QString>

// Whether a file system gives locks at all. A network mount without its lock service refuses
// every one ("No locks available"), which says nothing of who holds the file.
namespace file_locks {

// The error of a lock call where the file system has no lock to give, as opposed to a lock held
// or a file that cannot be had.
[[nodiscard]] bool isRefusal(int error);

} // namespace file_locks
