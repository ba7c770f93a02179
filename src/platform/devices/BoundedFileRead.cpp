#include "BoundedFileRead.h"

#include "Log.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each call left behind holds a thread: past this many, a mount that stopped answering gets no
// more of them, and every read fails at once until some have ended.
constexpr int kMaxStuck = 16;
constexpr qint64 kChunkBytes = 1 << 20;
constexpr qint64 kFirstChunkBytes = 64 * 1024;

std::atomic<int> g_stuck{0};

struct Job {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;      // guarded by mutex
    bool abandoned = false; // guarded by mutex
    std::atomic<qint64> progress{0};
};

// Runs the work on a thread of its own; true once it ended, false when it made no progress
// for stallSeconds (it is then left to end by itself).
bool runOnOwnThread(double stallSeconds, const std::function<void(Job&)>& work) {
    if (g_stuck.load() >= kMaxStuck) {
        return false;
    }
    auto job = std::make_shared<Job>();
    try {
        std::thread([job, work] {
            try {
                work(*job);
            } catch (...) {
                // An allocation that failed, or anything else: the reader hears of no result.
            }
            std::lock_guard lock(job->mutex);
            job->done = true;
            if (job->abandoned) {
                --g_stuck;
            }
            job->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false; // no thread to be had
    }
    const auto stall = std::chrono::duration<double>(std::max(0.0, stallSeconds));
    std::unique_lock lock(job->mutex);
    qint64 seen = job->progress.load();
    for (;;) {
        if (job->finished.wait_for(lock, stall, [&] { return job->done; })) {
            return true;
        }
        const qint64 now = job->progress.load();
        if (now == seen) {
            job->abandoned = true;
            ++g_stuck;
            return false;
        }
        seen = now;
    }
}

// Reads from the open file into data until it holds limit bytes or the file ends.
bool readUpTo(int fd, QByteArray& data, qint64 limit, Job& job) {
    qint64 got = 0;
    while (got < limit) {
        if (got == data.size()) {
            data.resize(qsizetype(std::min(limit, std::max<qint64>(kFirstChunkBytes, got * 2))));
        }
        const qint64 want = std::min<qint64>(kChunkBytes, data.size() - got);
        const ssize_t n = ::read(fd, data.data() + got, size_t(want));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        got += n;
        job.progress.fetch_add(1);
    }
    data.resize(qsizetype(got));
    return true;
}

BoundedFileRead::Result read(const QString& path, qint64 maxBytes, bool whole, double stallSeconds) {
    auto result = std::make_shared<BoundedFileRead::Result>();
    result->failure = BoundedFileRead::Failure::Unreadable;
    const QByteArray name = QFile::encodeName(path);
    const bool ended = runOnOwnThread(stallSeconds, [result, name, maxBytes, whole](Job& job) {
        BoundedFileRead::Result found;
        // Without waiting: a FIFO opens at once and is refused below, a leased file fails.
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            found.failure = BoundedFileRead::Failure::Unreadable;
        } else {
            struct stat status {};
            if (::fstat(fd, &status) != 0) {
                found.failure = BoundedFileRead::Failure::Unreadable;
            } else if (!S_ISREG(status.st_mode)) {
                found.failure = BoundedFileRead::Failure::NotAFile;
            } else if (whole && status.st_size > maxBytes) {
                found.fileSize = status.st_size;
                found.failure = BoundedFileRead::Failure::TooLarge;
            } else {
                found.fileSize = status.st_size;
                // A whole read takes one byte more than allowed, to tell a file that grew.
                const qint64 limit = whole ? maxBytes + 1 : maxBytes;
                if (!readUpTo(fd, found.data, limit, job)) {
                    found.failure = BoundedFileRead::Failure::Unreadable;
                } else if (whole && found.data.size() > maxBytes) {
                    found.data.clear();
                    found.failure = BoundedFileRead::Failure::TooLarge;
                }
            }
            ::close(fd);
        }
        if (!found.ok()) {
            found.data.clear();
        }
        *result = std::move(found);
    });
    if (!ended) {
        logWarning(QStringLiteral("a file gave nothing for %1 s and is left out").arg(stallSeconds));
        BoundedFileRead::Result none;
        none.failure = BoundedFileRead::Failure::NoAnswer;
        return none;
    }
    return std::move(*result);
}

} // namespace

BoundedFileRead::Result BoundedFileRead::head(const QString& path, qint64 maxBytes, double stallSeconds) {
    return read(path, maxBytes, false, stallSeconds);
}

BoundedFileRead::Result BoundedFileRead::whole(const QString& path, qint64 maxBytes, double stallSeconds) {
    return read(path, maxBytes, true, stallSeconds);
}

bool BoundedFileRead::runWithin(double seconds, std::function<void()> call) {
    return runOnOwnThread(seconds, [call = std::move(call)](Job&) { call(); });
}

int BoundedFileRead::stuckCount() {
    return g_stuck.load();
}
