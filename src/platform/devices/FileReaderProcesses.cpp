#include "FileReaderProcesses.h"

#include "FileReaderProtocol.h"
#include "Log.h"
#include "ProgramModule.h"
#include "StuckFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QString kProgramName = QStringLiteral("lanxu-file-reader");
// Readers kept idle for the next request: one per thread that reads at the same time, about.
constexpr size_t kMaxIdle = 8;
constexpr qsizetype kReceiveBytes = 256 * 1024;

struct Reader {
    pid_t pid = -1;
    int fd = -1;
};

struct Abandoned {
    pid_t pid;
    QString path; // the file it is held on
};

std::mutex g_mutex;
std::vector<Reader> g_idle;         // guarded by g_mutex
std::vector<Abandoned> g_abandoned; // guarded by g_mutex: killed, and not yet ended
QString g_program;                  // guarded by g_mutex
bool g_programLooked = false;       // guarded by g_mutex

QString program() {
    std::lock_guard lock(g_mutex);
    if (!g_programLooked) {
        g_programLooked = true;
        const QStringList paths = FileReaderProcesses::programPaths();
        const auto found = std::find_if(paths.begin(), paths.end(),
                                        [](const QString& path) { return QFileInfo(path).isExecutable(); });
        if (found != paths.end()) {
            g_program = *found;
        } else {
            logError(QStringLiteral("the file reader %1 was not found (%2): the photo folders cannot be read")
                         .arg(kProgramName, paths.join(QLatin1String(", "))));
        }
    }
    return g_program;
}

// Readers given up on end once the call they are held in returns; they are counted until then.
void forgetEndedReaders() {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_abandoned, [](const Abandoned& reader) {
        const pid_t ended = ::waitpid(reader.pid, nullptr, WNOHANG);
        if (ended == 0) {
            return false;
        }
        if (!reader.path.isEmpty()) {
            stuck_files::release(reader.path);
        }
        return true;
    });
}

Reader spawn() {
    static const bool endsWithTheProgram = [] {
        // The application waits for its workers as it ends: their requests then give up at once.
        qAddPostRoutine(&stuck_files::giveUpAll);
        return true;
    }();
    (void)endsWithTheProgram;
    const QString path = program();
    if (path.isEmpty()) {
        return {};
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return {};
    }
    // The reader's end must land on its fd without close-on-exec; a dup2 onto itself would keep it.
    if (ends[1] == file_reader::kSocketFd) {
        const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, file_reader::kSocketFd + 1);
        ::close(ends[1]);
        ends[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], file_reader::kSocketFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    QByteArray name = QFile::encodeName(path);
    char* arguments[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, name.constData(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        logWarning(QStringLiteral("the file reader could not be started: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(failed))));
        return {};
    }
    return Reader{pid, ends[0]};
}

Reader takeIdle() {
    std::lock_guard lock(g_mutex);
    if (g_idle.empty()) {
        return {};
    }
    const Reader reader = g_idle.back();
    g_idle.pop_back();
    return reader;
}

// An idle reader ends as soon as its socket closes.
void end(const Reader& reader) {
    ::close(reader.fd);
    ::waitpid(reader.pid, nullptr, 0);
}

void putBack(const Reader& reader) {
    {
        std::lock_guard lock(g_mutex);
        if (g_idle.size() < kMaxIdle && stuck_files::accepting()) {
            g_idle.push_back(reader);
            return;
        }
    }
    end(reader);
}

// Kills the reader without waiting for it: held in a call, it ends once the call returns. A
// path given counts as stuck until then.
void abandon(const Reader& reader, const QString& heldOn = {}) {
    ::kill(reader.pid, SIGKILL);
    ::close(reader.fd);
    std::lock_guard lock(g_mutex);
    if (!heldOn.isEmpty()) {
        stuck_files::hold(heldOn);
    }
    g_abandoned.push_back({reader.pid, heldOn});
}

enum class Step { Whole, Stalled, Broken };

// Sends the request and hands its answer's frames on until the handler has it whole.
Step run(const Reader& reader, const std::string& request, double stallSeconds,
         const FileReaderProcesses::FrameHandler& onFrame, bool& heard) {
    const auto length = std::uint32_t(request.size());
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    frame += request;
    const bool sent = file_reader::moveAll(frame.data(), frame.size(), [&reader](char* at, size_t left) {
        return ::send(reader.fd, at, left, MSG_NOSIGNAL);
    });
    if (!sent) {
        return Step::Broken;
    }
    const qint64 stallMs = qint64(std::max(0.0, stallSeconds) * 1000);
    const double noticeAfter = stuck_files::WhileWaiting::noticeAfter();
    bool noticed = noticeAfter < 0;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QByteArray buffer;
    for (;;) {
        while (buffer.size() >= qsizetype(sizeof(std::uint32_t))) {
            std::uint32_t size = 0;
            std::memcpy(&size, buffer.constData(), sizeof size);
            if (size == 0 || size > file_reader::kMaxFrameBytes) {
                return Step::Broken;
            }
            const qsizetype whole = qsizetype(sizeof size) + qsizetype(size);
            if (buffer.size() < whole) {
                break;
            }
            const auto kind = quint8(buffer.at(sizeof size));
            const QByteArray body = buffer.mid(sizeof size + 1, qsizetype(size) - 1);
            buffer.remove(0, whole);
            heard = true;
            if (!onFrame(kind, body)) {
                return buffer.isEmpty() ? Step::Whole : Step::Broken;
            }
        }
        qint64 waitMs = stallMs - sinceProgress.elapsed();
        if (!noticed) {
            waitMs = std::min(waitMs, qint64(noticeAfter * 1000) - sinceProgress.elapsed());
        }
        if (waitMs < 0 && sinceProgress.elapsed() >= stallMs) {
            return Step::Stalled;
        }
        pollfd ready[2] = {{reader.fd, POLLIN, 0}, {stuck_files::givingUpFd(), POLLIN, 0}};
        const int polled = ::poll(ready, 2, int(std::max<qint64>(0, waitMs)));
        if (polled < 0 && errno != EINTR) {
            return Step::Broken;
        }
        if (!stuck_files::accepting()) {
            return Step::Stalled; // the program is ending: no answer is waited for
        }
        if (polled <= 0 || (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            if (!noticed && sinceProgress.elapsed() >= qint64(noticeAfter * 1000)) {
                noticed = stuck_files::WhileWaiting::waited(double(sinceProgress.elapsed()) / 1000);
            }
            continue;
        }
        const qsizetype had = buffer.size();
        buffer.resize(had + kReceiveBytes);
        const ssize_t n = ::recv(reader.fd, buffer.data() + had, size_t(kReceiveBytes), 0);
        buffer.resize(had + std::max<qsizetype>(0, n));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return Step::Broken;
        }
        sinceProgress.restart();
    }
}

} // namespace

FileReaderProcesses::Outcome FileReaderProcesses::request(const QString& path, const std::string& request,
                                                          double stallSeconds, const FrameHandler& onFrame) {
    forgetEndedReaders();
    if (!stuck_files::accepting() || stuck_files::refuses(path)) {
        return Outcome::NoAnswer;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        Reader reader = takeIdle();
        const bool fresh = reader.pid < 0;
        if (fresh) {
            reader = spawn();
            if (reader.pid < 0) {
                return Outcome::NoReader;
            }
        }
        bool heard = false;
        switch (run(reader, request, stallSeconds, onFrame, heard)) {
        case Step::Whole:
            putBack(reader);
            return Outcome::Answered;
        case Step::Stalled:
            logWarning(QStringLiteral("%1 gave nothing for %2 s and is left out")
                           .arg(QFileInfo(path).fileName())
                           .arg(stallSeconds));
            abandon(reader, path);
            return Outcome::NoAnswer;
        case Step::Broken:
            abandon(reader);
            // An idle reader may have ended meanwhile; a fresh one is asked again.
            if (fresh || heard) {
                return Outcome::NoReader;
            }
            break;
        }
    }
    return Outcome::NoReader;
}

void FileReaderProcesses::forgetEnded() {
    forgetEndedReaders();
}

QStringList FileReaderProcesses::programPaths() {
    return program_module::pathsBesideModules(kProgramName);
}
