#pragma once

#include <QString>

// A file that one process at a time holds, by the system's lock on the open file: the lock ends
// with its process however that ends, so a start after a crash takes it over without removing or
// writing anything, which a full or read-only disk would refuse. The file also names its holder
// (process id, program, host, as QLockFile writes them) when there is room to; a disk that has
// none does not keep a start out. The file is never removed: a start that opened it just before
// would otherwise hold the lock of a file no later start sees. Not thread-safe.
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
    // The process the file names as its holder; 0 when it names none readable.
    [[nodiscard]] qint64 holder() const;

    // A write that failed with errno at path, in words; ENOSPC says the disk is full there.
    [[nodiscard]] static QString failureText(int error, const QString& path);

private:
    void noteHolder();

    QString m_fileName;
    QString m_error;
    QString m_noteError;
    bool m_diskFull = false;
    int m_fd = -1;
};
