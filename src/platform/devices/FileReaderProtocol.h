#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/types.h>

// What the client and its file reader process (lanxu-file-reader) say to each other over their
// socket. Both ends are built from this tree for this machine, so numbers travel in the
// machine's own order. Every message is a frame: its body's length (uint32) and then the body.
//
// A request's body: the operation, a flag, a number, and the path (to the body's end).
// The answers, each a frame whose body starts with its kind:
//   Status   stat of the path (following links when the flag is set)  -> kStatus
//   List     the folder's entries, at most `number` of them           -> kStatus (the folder),
//            each entry's lstat, not made for hidden names              kEntry..., kEnd
//   Read     the file's first `number` bytes; with the flag, the whole  -> kStatus (after open),
//            file and one byte more, and nothing when it is larger       kData..., kEnd
//   Resolve  the path with every link resolved (realpath)              -> kPath
// A request is over with its last answer (kEnd, or the one answer of Status and Resolve, or a
// kStatus with an error).
namespace file_reader {

enum Operation : std::uint8_t { kOpStatus = 'S', kOpList = 'L', kOpRead = 'R', kOpResolve = 'C' };
enum AnswerKind : std::uint8_t { kStatus = 's', kEntry = 'e', kData = 'd', kEnd = 'z', kPath = 'p' };

// The fd on which the reader process finds its socket.
constexpr int kSocketFd = 3;
// The largest frame either side sends or accepts.
constexpr std::uint32_t kMaxFrameBytes = 1u << 20;
constexpr std::uint32_t kDataChunkBytes = 256u * 1024;

struct FileStatus {
    std::int32_t error = 0; // errno of the call, 0 when it answered
    std::uint32_t mode = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // since 1970
};

struct RequestHead {
    std::uint8_t operation = 0;
    std::uint8_t flag = 0;
    std::int64_t number = 0;
};

inline std::string encodeRequest(Operation operation, bool flag, std::int64_t number,
                                 const std::string& path) {
    RequestHead head;
    head.operation = operation;
    head.flag = flag ? 1 : 0;
    head.number = number;
    std::string body(sizeof head, '\0');
    std::memcpy(body.data(), &head, sizeof head);
    return body + path;
}

// Repeats a send or receive (step: data, size -> bytes moved) until all the bytes have gone
// through; false when the socket fails or closes first.
template <typename Step> bool moveAll(char* data, size_t size, Step step) {
    while (size > 0) {
        const ssize_t n = step(data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace file_reader
