#pragma once

#include "LockHolderNote.h"

#include <QString>

#include <optional>

// A file that one process at a time holds, by the system's lock on the open file: the lock ends
// with its process however that ends, so a start after a crash takes it over without removing or
// writing anything, which a full or read-only disk would refuse. The file also names its holder
// (LockHolderNote) when there is room to; a disk that has none does not keep a start out. The
// file is never removed: a start that opened it just before would otherwise hold the lock of a
// file no later start sees.
//
// A file system that takes no locks (a network mount without its lock service) refuses the lock;
// there the note alone holds the file: a start that finds a note naming a process that still
// runs is kept out, one that names a process gone is taken over. Unlike the lock, a note of
// another host cannot be checked, so it keeps the file held until its holder clears it: at its
// end, on a signal that ends it too, but never when it is killed outright. Not thread-safe.
class ProcessLockFile {
public:
    enum class Result { Taken, HeldElsewhere, Failed };

    explicit ProcessLockFile(QString fileName);
    ~ProcessLockFile();
    ProcessLockFile(const ProcessLockFile&) = delete;
    ProcessLockFile& operator=(const ProcessLockFile&) = delete;

    // Takes the lock at once or tells why not; taking it again while held is Taken.
    Result tryLock();
    [[nodiscard]] bool isLocked() const { return m_fd >= 0; }
    [[nodiscard]] const QString& fileName() const { return m_fileName; }
    // Why the lock could not be taken (Failed), or why the holder could not be noted in the file
    // while the lock was taken (noteError): the system's reason for that path, in words.
    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] const QString& noteError() const { return m_noteError; }
    // Whether a write into the file's folder failed for want of space (taking the lock or
    // noting the holder).
    [[nodiscard]] bool diskFull() const { return m_diskFull; }
    // Taken on a file system that refused the lock: the note holds the file.
    [[nodiscard]] bool heldByNote() const { return m_heldByNote; }
    // Why the file system refused the lock, in the system's words, when it did (the file then
    // taken by a note, or found held by one); empty where it takes locks.
    [[nodiscard]] const QString& lockRefusal() const { return m_lockRefusal; }
    // The process the file names as its holder; 0 when it names none readable.
    [[nodiscard]] qint64 holder() const;
    [[nodiscard]] std::optional<LockHolderNote> holderNote() const;

    // A write that failed with errno at path, in words; ENOSPC says the disk is full there.
    [[nodiscard]] static QString failureText(int error, const QString& path);

private:
    void noteHolder();
    Result takeByNote(int fd, bool writable, int lockError);
    Result noteOver(int fd);

    QString m_fileName;
    QString m_error;
    QString m_noteError;
    QString m_lockRefusal;
    bool m_diskFull = false;
    bool m_heldByNote = false;
    bool m_signalsClearNote = false; // a signal that ends the process clears the note
    int m_fd = -1;
};
