#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Reads of files from the user's folders, where anything may stand behind a name: a FIFO, a
// sparse file of any length, a file on a mount that has stopped answering. A read opens without
// waiting (a FIFO or a file under a lease is no file to read), takes only a regular file, never
// reads more than it was told, and runs on a thread of its own that the caller leaves behind
// once the file has given nothing for a while: that thread ends whenever the file answers, and
// its bytes are dropped. Any thread may call.
class BoundedFileRead {
public:
    enum class Failure { None, Unreadable, NotAFile, TooLarge, NoAnswer };
    struct Result {
        QByteArray data;
        qint64 fileSize = 0;
        Failure failure = Failure::None;
        [[nodiscard]] bool ok() const { return failure == Failure::None; }
    };

    // How long a read may go without a byte before it counts as not answering.
    static constexpr double kStallSeconds = 5.0;

    // The first maxBytes of the file, or all of a shorter one.
    [[nodiscard]] static Result head(const QString& path, qint64 maxBytes,
                                     double stallSeconds = kStallSeconds);
    // All of the file, when it is no longer than maxBytes (else TooLarge, with nothing read).
    [[nodiscard]] static Result whole(const QString& path, qint64 maxBytes,
                                      double stallSeconds = kStallSeconds);

    // Runs the call on a thread of its own and waits at most that long for it; nullopt when it
    // did not return in time, or when too many earlier calls are still stuck. The call must own
    // what it uses: it may outlive the caller.
    template <typename T>
    [[nodiscard]] static std::optional<T> within(double seconds, std::function<T()> call) {
        auto result = std::make_shared<std::optional<T>>();
        const bool done = runWithin(seconds, [result, call = std::move(call)] { *result = call(); });
        if (!done) {
            return std::nullopt;
        }
        return std::move(*result);
    }

    // Calls left behind that have not ended yet.
    [[nodiscard]] static int stuckCount();

private:
    static bool runWithin(double seconds, std::function<void()> call);
};
