/*
 * Turns the messages of a reader process into results the callers can use. Reads, status checks,
 * listings and path resolving send one encoded request with a handler that takes the answering
 * messages by kind; the handler fills a result that starts as Unreadable, and an outcome other
 * than Answered then overrides its failure. runWithin goes another way: it runs the caller's
 * function on a detached thread and shares a Job with it, so that whichever side comes last
 * settles the entry in stuck_files. That registry is also what makes later calls about the same
 * path fail at once.
 */
#include "BoundedFileRead.h"

#include "FileReaderProcesses.h"
#include "FileReaderProtocol.h"
#include "Log.h"
#include "StuckFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace file_reader;

namespace {

// How often a call waiting on a thread of its own looks whether the program is ending.
constexpr auto kGivingUpCheck = std::chrono::milliseconds(100);

// Copies a fixed-size value out of a message and fails when the body is too short for it. Longer
// bodies are accepted, which lets a message carry a name after its fixed head. The copy goes
// through memcpy because the bytes need not be aligned for T, so T must be trivially copyable.
template <typename T> bool decode(const QByteArray& body, T& value, qsizetype offset = 0) {
    if (body.size() < offset + qsizetype(sizeof value)) {
        return false;
    }
    std::memcpy(&value, body.constData() + offset, sizeof value);
    return true;
}

BoundedFileRead::Status statusFrom(const FileStatus& found) {
    BoundedFileRead::Status status;
    status.mode = found.mode;
    status.device = found.device;
    status.inode = found.inode;
    status.size = found.size;
    // Nanoseconds become whole milliseconds: 1,500,000,000 ns gives 1500 ms, and anything finer is
    // dropped.
    status.modified = QDateTime::fromMSecsSinceEpoch(found.modifiedNs / 1000000);
    return status;
}

// The meaning of flag and number depends on the operation: whole and maxBytes for a read,
// followLinks and 0 for a status, false and maxEntries for a listing. The path travels as the file
// system's own bytes, which decodeName turns back on the way in.
std::string requestFor(Operation operation, bool flag, qint64 number, const QString& path) {
    return encodeRequest(operation, flag, number, QFile::encodeName(path).toStdString());
}

// Meant for outcomes other than Answered: what is not NoAnswer counts as Unreadable.
BoundedFileRead::Failure failureOf(FileReaderProcesses::Outcome outcome) {
    return outcome == FileReaderProcesses::Outcome::NoAnswer ? BoundedFileRead::Failure::NoAnswer
                                                             : BoundedFileRead::Failure::Unreadable;
}

// Serves both head and whole. Messages are expected as a status, then data, then an end; success
// is set at the end message alone, so an exchange that breaks off earlier stays a failure.
BoundedFileRead::Result read(const QString& path, qint64 maxBytes, bool whole, double stallSeconds) {
    BoundedFileRead::Result found;
    found.failure = BoundedFileRead::Failure::Unreadable;
    std::optional<BoundedFileRead::Failure> refused; // decided by the file's status
    bool ended = false;
    const auto outcome = FileReaderProcesses::request(
        path, requestFor(kOpRead, whole, maxBytes, path), stallSeconds,
        [&](quint8 kind, const QByteArray& body) {
            FileStatus status;
            std::int32_t error = 0;
            switch (kind) {
            case kStatus:
                if (!decode(body, status) || status.error != 0) {
                    return false;
                }
                found.fileSize = status.size;
                found.modified = statusFrom(status).modified;
                // A refusal is noted but the handler still returns true, so the exchange runs on
                // to its end message, where the refusal takes precedence over the error reported
                // there.
                if (!S_ISREG(status.mode)) {
                    refused = BoundedFileRead::Failure::NotAFile;
                } else if (whole && status.size > maxBytes) {
                    refused = BoundedFileRead::Failure::TooLarge;
                } else if (status.size > 0) {
                    // Only a hint to avoid regrowing the buffer. A size of 0 skips it but not the
                    // data that may follow, as files under /proc report 0 and still have content.
                    found.data.reserve(
                        qsizetype(std::min<qint64>(status.size, whole ? maxBytes + 1 : maxBytes)));
                }
                return true;
            case kData:
                found.data += body;
                return true;
            case kEnd:
                ended = decode(body, error);
                if (refused) {
                    found.failure = *refused;
                } else if (ended && error == 0) {
                    // The size is checked again because the file may have grown since its status
                    // was taken: with maxBytes 100 and a status of 80, receiving 101 bytes gives
                    // TooLarge.
                    found.failure = whole && found.data.size() > maxBytes ? BoundedFileRead::Failure::TooLarge
                                                                          : BoundedFileRead::Failure::None;
                }
                return false;
            default:
                return false;
            }
        });
    if (outcome != FileReaderProcesses::Outcome::Answered) {
        found.failure = failureOf(outcome);
    }
    if (!found.ok()) {
        // Partial data never reaches the caller, but fileSize and modified stay, so a TooLarge
        // result still tells how long the file is.
        found.data.clear();
    }
    return found;
}

// Shared by the waiting caller and its thread through a shared_ptr, since either may finish first.
// Both flags change under one mutex, so the two sides agree on whether the call was left behind.
struct Job {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;      // guarded by mutex
    bool abandoned = false; // guarded by mutex
};

} // namespace

BoundedFileRead::Result BoundedFileRead::head(const QString& path, qint64 maxBytes, double stallSeconds) {
    return read(path, maxBytes, false, stallSeconds);
}

BoundedFileRead::Result BoundedFileRead::whole(const QString& path, qint64 maxBytes, double stallSeconds) {
    return read(path, maxBytes, true, stallSeconds);
}

BoundedFileRead::StatusResult BoundedFileRead::status(const QString& path, bool followLinks,
                                                      double stallSeconds) {
    StatusResult result;
    result.failure = Failure::Unreadable;
    const auto outcome =
        FileReaderProcesses::request(path, requestFor(kOpStatus, followLinks, 0, path), stallSeconds,
                                     [&](quint8 kind, const QByteArray& body) {
                                         FileStatus status;
                                         // One message settles the request, so the handler returns
                                         // false whatever came; a message of another kind or with
                                         // an error leaves Unreadable in place.
                                         if (kind == kStatus && decode(body, status) && status.error == 0) {
                                             result.status = statusFrom(status);
                                             result.failure = Failure::None;
                                         }
                                         return false;
                                     });
    if (outcome != FileReaderProcesses::Outcome::Answered) {
        result.failure = failureOf(outcome);
    }
    return result;
}

BoundedFileRead::Listing BoundedFileRead::list(const QString& folder, qint64 maxEntries,
                                               double stallSeconds) {
    Listing listing;
    listing.failure = Failure::Unreadable;
    const auto outcome = FileReaderProcesses::request(
        folder, requestFor(kOpList, false, maxEntries, folder), stallSeconds,
        [&](quint8 kind, const QByteArray& body) {
            FileStatus status;
            std::int32_t error = 0;
            switch (kind) {
            case kStatus:
                if (!decode(body, status) || status.error != 0) {
                    return false;
                }
                listing.folder = statusFrom(status);
                return true;
            case kEntry: {
                if (!decode(body, status)) {
                    return false;
                }
                Entry entry;
                // The name is whatever follows the fixed status at the start of the body.
                entry.name = QFile::decodeName(body.mid(sizeof status));
                // A hidden name is not measured; an entry gone meanwhile has no status either.
                if (status.error == 0 && status.mode != 0) {
                    entry.status = statusFrom(status);
                }
                listing.entries.push_back(std::move(entry));
                return true;
            }
            case kEnd:
                if (decode(body, error)) {
                    // E2BIG at the end means the entry limit was reached. It counts as success
                    // with truncated set, so the entries gathered so far are a valid answer; other
                    // errors make the listing Unreadable.
                    listing.truncated = error == E2BIG;
                    listing.failure = error == 0 || listing.truncated ? Failure::None : Failure::Unreadable;
                }
                return false;
            default:
                return false;
            }
        });
    if (outcome != FileReaderProcesses::Outcome::Answered) {
        listing.failure = failureOf(outcome);
    }
    return listing;
}

QString BoundedFileRead::canonicalPath(const QString& path, double stallSeconds) {
    QString resolved;
    (void)FileReaderProcesses::request(path, requestFor(kOpResolve, false, 0, path), stallSeconds,
                                       [&](quint8 kind, const QByteArray& body) {
                                           std::int32_t error = 0;
                                           if (kind == kPath && decode(body, error) && error == 0) {
                                               resolved = QFile::decodeName(body.mid(sizeof error));
                                           }
                                           return false;
                                       });
    return resolved;
}

// Returns true when the call ended in time, even by an exception; within() then still hands back
// nullopt, since its result was never filled.
bool BoundedFileRead::runWithin(const QString& path, double seconds, std::function<void()> call) {
    if (!stuck_files::accepting() || stuck_files::refuses(path)) {
        return false;
    }
    auto job = std::make_shared<Job>();
    try {
        // The thread is detached because a call stuck in the kernel could not be joined. It holds
        // its own copies of the job, path and function, so it may outlive this frame.
        std::thread([job, path, call = std::move(call)] {
            // An exception leaving a thread's function would terminate the whole program.
            try {
                call();
            } catch (...) {
                // An allocation that failed, or anything else: the caller hears of no result.
            }
            std::lock_guard lock(job->mutex);
            job->done = true;
            // The waiter has already put the path on hold, and only this thread knows when the
            // call has returned, so it lifts the hold.
            if (job->abandoned) {
                stuck_files::release(path);
            }
            job->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false; // no thread to be had
    }
    // A negative time counts as 0, so the wait gives up on its first look unless the call is
    // already done.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::duration<double>(std::max(0.0, seconds)));
    std::unique_lock lock(job->mutex);
    while (!job->done) {
        const auto now = std::chrono::steady_clock::now();
        // Ending the program cuts the wait short too, hence the regular look at accepting().
        if (now >= deadline || !stuck_files::accepting()) {
            logWarning(QStringLiteral("a call about %1 did not return within %2 s and is left behind")
                           .arg(QFileInfo(path).fileName())
                           .arg(seconds));
            // Marked and held under the job's mutex: the thread must take the same mutex before it
            // sets done, so its release cannot come before this hold.
            job->abandoned = true;
            stuck_files::hold(path);
            return false;
        }
        // Sleeps in slices of at most 100 ms: with 250 ms left it waits 100, 100 and about 50. An
        // early or spurious wakeup just runs the loop again.
        job->finished.wait_for(lock,
                               std::min<std::chrono::steady_clock::duration>(deadline - now, kGivingUpCheck));
    }
    return true;
}

int BoundedFileRead::stuckCount() {
    FileReaderProcesses::forgetEnded();
    return stuck_files::count();
}

void BoundedFileRead::giveUpAll() {
    // Callers inside runWithin notice this through accepting() at their next look.
    stuck_files::giveUpAll();
}
