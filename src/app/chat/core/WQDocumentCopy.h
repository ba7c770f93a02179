#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Puts a picked document at the path its file message names: a hard link on the same file
// system, else a copy made as a stream through "<path>.part", so that the path only ever holds a
// whole file. Each piece is read within the reader's stall bound: a source that stops answering
// fails the copy instead of holding it for ever. A copy that is stopped, or fails, leaves nothing
// behind. Blocking: run it off the window's thread.
class WQDocumentCopy {
public:
    enum class Outcome { AlreadyThere, Linked, Copied, Failed, Cancelled };
    // The share of the document copied so far, 0 to 1.
    using Progress = std::function<void(double fraction)>;

    [[nodiscard]] static Outcome run(const QString& source, const QString& target,
                                     const std::shared_ptr<std::atomic<bool>>& stop,
                                     const Progress& progress);
    // Removes a copy the send line made, and its part; off the window's thread.
    static void discard(const QString& target);
    [[nodiscard]] static QString partPath(const QString& target) { return target + QStringLiteral(".part"); }

    // Most a document may hold: the file host keeps no larger one.
    static constexpr qint64 kMaxBytes = 1024LL * 1024 * 1024;
};
