#pragma once

#include <QString>

// Whether a file system gives locks at all. A network mount without its lock service refuses
// every one ("No locks available"), which says nothing of who holds the file.
namespace file_locks {

// The error of a lock call where the file system has no lock to give, as opposed to a lock held
// or a file that cannot be had.
[[nodiscard]] bool isRefusal(int error);

// Why the file system refuses a record (fcntl) lock on the file at path, in the system's words;
// empty where it gives one, or where the file cannot be opened to ask. The question closes a
// descriptor of the file, which ends every record lock this process holds on it: ask only where
// none is held.
[[nodiscard]] QString recordLockRefusal(const QString& path);

} // namespace file_locks
