#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a lock file says of the process that holds it: its number, program and host, as QLockFile
// writes them, and when it started, so that a number a later process took over is not taken for
// the holder. Where the file system takes no locks the note is the lock itself.
struct LockHolderNote {
    // A note is a few short lines; more is not one.
    static constexpr qint64 kMaxText = 4096;

    qint64 pid = 0;
    QString program;
    QString host;
    // The boot and the start time of the process, as the system counts them; empty when the note
    // does not say.
    QByteArray started;

    [[nodiscard]] static LockHolderNote ofThisProcess();
    // The note a file holds; nullopt when it names no process (empty, cut short, or not a note).
    [[nodiscard]] static std::optional<LockHolderNote> parse(const QByteArray& text);
    [[nodiscard]] QByteArray text() const;

    [[nodiscard]] bool isOnThisHost() const;
    [[nodiscard]] bool isThisProcess() const;
    // Whether the process it names may still run: on this host, one with that number that
    // started when the note says (a note that does not say: that runs the program it names);
    // of another host nothing can be seen, so it may.
    [[nodiscard]] bool mayBeRunning() const;
};
