#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Listings, measures and reads of the user's folders, where anything may stand behind a name: a
// FIFO, a sparse file of any length, a mount that has stopped answering. A read opens without
// waiting (a FIFO or a file under a lease is no file to read), takes only a regular file and
// never more than it was told. Every call is made by a reader process (FileReaderProcesses),
// never by the client itself, and is given up once it has given nothing for the stall time: the
// caller hears NoAnswer, and the file counts as stuck, failing at once, until the call held on it
// returns (StuckFiles.h). Any thread.
class BoundedFileRead {
public:
    enum class Failure { None, Unreadable, NotAFile, TooLarge, NoAnswer };
    struct Result {
        QByteArray data;
        qint64 fileSize = 0;
        QDateTime modified; // the file's, when it was opened
        Failure failure = Failure::None;
        [[nodiscard]] bool ok() const { return failure == Failure::None; }
    };
    struct Status {
        quint32 mode = 0; // st_mode
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        QDateTime modified;
    };
    struct StatusResult {
        Status status;
        Failure failure = Failure::None; // Unreadable when there is no such file
        [[nodiscard]] bool ok() const { return failure == Failure::None; }
    };
    struct Entry {
        QString name;
        std::optional<Status> status; // of the entry itself (a link's own); none for hidden names
    };
    struct Listing {
        Status folder;
        std::vector<Entry> entries; // in the folder's order; those heard before a stall, too
        bool truncated = false;     // it held more than were asked for
        Failure failure = Failure::None;
        [[nodiscard]] bool ok() const { return failure == Failure::None; }
    };

    // How long a call may go without an answer before it counts as not answering.
    static constexpr double kStallSeconds = 5.0;

    // The first maxBytes of the file, or all of a shorter one.
    [[nodiscard]] static Result head(const QString& path, qint64 maxBytes,
                                     double stallSeconds = kStallSeconds);
    // All of the file, when it is no longer than maxBytes (else TooLarge, with nothing read).
    [[nodiscard]] static Result whole(const QString& path, qint64 maxBytes,
                                      double stallSeconds = kStallSeconds);
    // The file's status, of what a link leads to when followLinks is set.
    [[nodiscard]] static StatusResult status(const QString& path, bool followLinks,
                                             double stallSeconds = kStallSeconds);
    // The folder's entries ("." and ".." left out), at most maxEntries of them.
    [[nodiscard]] static Listing list(const QString& folder, qint64 maxEntries,
                                      double stallSeconds = kStallSeconds);
    // The path with every link resolved; empty when it leads nowhere, or does not answer.
    [[nodiscard]] static QString canonicalPath(const QString& path, double stallSeconds = kStallSeconds);

    // Runs a call about the file on a thread of its own and waits at most that long for it;
    // nullopt when it did not return in time, or when an earlier call about the file is still
    // stuck. The call must own what it uses: it may outlive the caller. For calls that cannot
    // be made by a reader process (a decoder's own reading of a video).
    template <typename T>
    [[nodiscard]] static std::optional<T> within(const QString& path, double seconds,
                                                 std::function<T()> call) {
        auto result = std::make_shared<std::optional<T>>();
        const bool done = runWithin(path, seconds, [result, call = std::move(call)] { *result = call(); });
        if (!done) {
            return std::nullopt;
        }
        return std::move(*result);
    }

    // Calls left behind that have not ended yet.
    [[nodiscard]] static int stuckCount();
    // Every call waiting now gives up, and every later one fails at once: the program is ending.
    static void giveUpAll();

private:
    static bool runWithin(const QString& path, double seconds, std::function<void()> call);
};
