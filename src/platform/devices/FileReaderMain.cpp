// lanxu-file-reader: lists, measures and reads the user's files for the client, one request at a
// time, from the socket at fd 3 (FileReaderProtocol.h). It is a process of its own because a
// call into a mount that stopped answering holds its caller in the kernel, where no signal ends
// it: the client gives up on this process and goes on, and can always end, whereas a thread of
// its own held there would keep the whole client from ending. Plain C++ and libc only, so it
// starts in a moment. It ends when the client's end of the socket closes.
#include "FileReaderProtocol.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace file_reader;

namespace {

bool sendAll(char* data, size_t size) {
    return moveAll(data, size,
                   [](char* at, size_t left) { return ::send(kSocketFd, at, left, MSG_NOSIGNAL); });
}

bool sendFrame(AnswerKind kind, const void* head, size_t headSize, const char* tail = nullptr,
               size_t tailSize = 0) {
    const auto length = std::uint32_t(1 + headSize + tailSize);
    std::string frame(sizeof length + length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    frame[sizeof length] = char(kind);
    std::memcpy(frame.data() + sizeof length + 1, head, headSize);
    if (tailSize > 0) {
        std::memcpy(frame.data() + sizeof length + 1 + headSize, tail, tailSize);
    }
    return sendAll(frame.data(), frame.size());
}

bool receiveAll(char* data, size_t size) {
    return moveAll(data, size, [](char* at, size_t left) { return ::recv(kSocketFd, at, left, 0); });
}

FileStatus statusOf(int result, const struct stat& status) {
    FileStatus answer;
    if (result != 0) {
        answer.error = errno != 0 ? errno : EIO;
        return answer;
    }
    answer.mode = status.st_mode;
    answer.device = status.st_dev;
    answer.inode = status.st_ino;
    answer.size = status.st_size;
    answer.modifiedNs = std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return answer;
}

bool sendStatus(const FileStatus& status) {
    return sendFrame(kStatus, &status, sizeof status);
}

bool sendEnd(std::int32_t error) {
    return sendFrame(kEnd, &error, sizeof error);
}

bool answerStatus(const std::string& path, bool follow) {
    struct stat status {};
    const int result = follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    return sendStatus(statusOf(result, status));
}

bool answerList(const std::string& path, std::int64_t maxEntries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    const int result = fd < 0 ? -1 : ::fstat(fd, &status);
    if (!sendStatus(statusOf(result, status)) || result != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return result != 0; // a status with an error is the whole answer
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return sendEnd(EIO);
    }
    std::int64_t count = 0;
    errno = 0;
    bool sent = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0')) {
            continue;
        }
        if (++count > maxEntries) {
            break;
        }
        FileStatus entryStatus;
        if (name[0] != '.') {
            struct stat found {};
            entryStatus = statusOf(::fstatat(::dirfd(dir), name, &found, AT_SYMLINK_NOFOLLOW), found);
        }
        if (!sendFrame(kEntry, &entryStatus, sizeof entryStatus, name, std::strlen(name))) {
            sent = false;
            break;
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return sent && sendEnd(count > maxEntries ? E2BIG : error);
}

bool answerRead(const std::string& path, bool whole, std::int64_t maxBytes) {
    // Without waiting: a FIFO opens at once and is refused by the client, a leased file fails.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    const int result = fd < 0 ? -1 : ::fstat(fd, &status);
    const FileStatus answer = statusOf(result, status);
    const bool readable = result == 0 && S_ISREG(status.st_mode) && !(whole && status.st_size > maxBytes);
    if (!sendStatus(answer) || result != 0 || !readable) {
        if (fd >= 0) {
            ::close(fd);
        }
        // A status with an error is the whole answer; a file not to be read ends at once.
        return result != 0 || (!readable && sendEnd(0));
    }
    // A whole read takes one byte more than allowed, to tell a file that grew.
    const std::int64_t limit = whole ? maxBytes + 1 : maxBytes;
    static char buffer[kDataChunkBytes];
    std::int64_t got = 0;
    int error = 0;
    while (got < limit) {
        const auto want = size_t(std::min<std::int64_t>(kDataChunkBytes, limit - got));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!sendFrame(kData, buffer, size_t(n))) {
            ::close(fd);
            return false;
        }
        got += n;
    }
    ::close(fd);
    return sendEnd(error);
}

bool answerResolve(const std::string& path) {
    char resolved[PATH_MAX];
    const std::int32_t error = ::realpath(path.c_str(), resolved) ? 0 : (errno != 0 ? errno : ENOENT);
    return sendFrame(kPath, &error, sizeof error, resolved, error == 0 ? std::strlen(resolved) : 0);
}

} // namespace

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    // Nothing of the client's but the socket: a file or socket it left open stays its own.
    ::close_range(kSocketFd + 1, ~0U, 0);
    for (;;) {
        char lengthBytes[sizeof(std::uint32_t)];
        std::uint32_t length = 0;
        if (!receiveAll(lengthBytes, sizeof lengthBytes)) {
            return 0;
        }
        std::memcpy(&length, lengthBytes, sizeof length);
        if (length < sizeof(RequestHead) || length > kMaxFrameBytes) {
            return 1;
        }
        std::string body(length, '\0');
        if (!receiveAll(body.data(), length)) {
            return 0;
        }
        RequestHead head;
        std::memcpy(&head, body.data(), sizeof head);
        const std::string path = body.substr(sizeof head);
        bool answered = false;
        switch (head.operation) {
        case kOpStatus:
            answered = answerStatus(path, head.flag != 0);
            break;
        case kOpList:
            answered = answerList(path, head.number);
            break;
        case kOpRead:
            answered = answerRead(path, head.flag != 0, head.number);
            break;
        case kOpResolve:
            answered = answerResolve(path);
            break;
        default:
            return 1;
        }
        if (!answered) {
            return 0; // the client has gone
        }
    }
}
