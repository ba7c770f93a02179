/*
 * Serves a one-file FUSE file system from its own thread and leaves chosen requests unanswered.
 * The constructor opens /dev/fuse, mounts and starts serve(), which takes one request at a time
 * and either answers it or notes its id in m_held or m_heldReads. Other threads steer it through
 * atomics that the loop looks at again on each turn, and its poll wakes at least every 20 ms. The
 * destructor has the held requests answered before it unmounts, joins the thread and closes the
 * descriptor.
 */
#include "StalledMount.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr quint64 kRoot = FUSE_ROOT_ID;
constexpr quint64 kFile = 2;
constexpr quint64 kRequestRoom = 1 << 20;
const char kFileName[] = "slow.jpg";

fuse_attr attrOf(quint64 node, quint64 fileBytes) {
    fuse_attr attr{};
    attr.ino = node;
    attr.uid = ::getuid();
    attr.gid = ::getgid();
    attr.blksize = 4096;
    if (node == kRoot) {
        attr.mode = S_IFDIR | 0755;
        attr.nlink = 2;
    } else {
        attr.mode = S_IFREG | 0644;
        attr.nlink = 1;
        attr.size = fileBytes;
        // Blocks are counted in units of 512 bytes, whatever blksize says: 1048576 bytes make 2048
        // blocks.
        attr.blocks = fileBytes / 512;
    }
    return attr;
}

// Copies the struct that follows the header instead of casting into the byte buffer, which avoids
// alignment and aliasing trouble. T must be the body type of the request's opcode.
template <typename T> T bodyAs(const std::vector<char>& buffer) {
    T value{};
    std::memcpy(&value, buffer.data() + sizeof(fuse_in_header), sizeof(T));
    return value;
}

// The listing "." ".." and the file, as FUSE directory entries.
QByteArray listing() {
    QByteArray entries;
    const struct {
        const char* name;
        quint64 node;
        quint32 type;
    } names[] = {{".", kRoot, DT_DIR}, {"..", kRoot, DT_DIR}, {kFileName, kFile, DT_REG}};
    quint64 offset = 0;
    for (const auto& name : names) {
        fuse_dirent entry{};
        entry.ino = name.node;
        // The offset is the position after this entry, so the three get 1, 2 and 3. The kernel
        // passes the last one back to continue, and serve() answers any offset but 0 with an empty
        // listing.
        entry.off = ++offset;
        entry.namelen = quint32(std::strlen(name.name));
        entry.type = name.type;
        QByteArray record(int(FUSE_NAME_OFFSET), '\0');
        std::memcpy(record.data(), &entry, FUSE_NAME_OFFSET);
        record.append(name.name, int(entry.namelen));
        // Records are padded to a multiple of 8 bytes. The name starts at byte 24, so "." takes 25
        // bytes and is padded to 32, while "slow.jpg" fills 32 exactly.
        record.append(QByteArray(int(FUSE_DIRENT_ALIGN(record.size()) - record.size()), '\0'));
        entries += record;
    }
    return entries;
}

} // namespace

// On failure the reason is left in m_error, no thread runs and m_mounted stays false, so the
// destructor has nothing to undo.
StalledMount::StalledMount(const QString& mountPoint, Stall stall, Killed killed, quint64 fileBytes)
    : m_mountPoint(QFile::encodeName(mountPoint)), m_stall(stall), m_killed(killed), m_fileBytes(fileBytes) {
    m_fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("/dev/fuse: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // rootmode is read as octal: 40000 is the directory type, in line with the mode attrOf gives
    // the root.
    const QByteArray options = QStringLiteral("fd=%1,rootmode=40000,user_id=%2,group_id=%3")
                                   .arg(m_fd)
                                   .arg(::getuid())
                                   .arg(::getgid())
                                   .toLatin1();
    if (::mount("lanxu-stalled", m_mountPoint.constData(), "fuse", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_error = QStringLiteral("mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_mounted = true;
    m_thread = std::thread([this] { serve(); });
}

StalledMount::~StalledMount() {
    if (!m_mounted) {
        return;
    }
    letGo();
    // The serving thread does the answering, so this gives it up to 100 times 20 ms, about 2 s,
    // before the unmount.
    for (int i = 0; i < 100 && heldRequests() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::umount2(m_mountPoint.constData(), MNT_DETACH);
    // The loop sees the flag after one poll timeout at the latest. The descriptor is closed only
    // after the join, since the thread polls and reads it.
    m_stop = true;
    m_thread.join();
    ::close(m_fd); // ends the connection: whatever still waits on it gets an error
}

int StalledMount::heldRequests() const {
    std::lock_guard lock(m_mutex);
    return int(m_held.size() + m_heldReads.size());
}

void StalledMount::answerRead(quint64 unique, quint64 offset, quint32 size) {
    // The offset is clamped so the subtraction cannot wrap. In a file of 1048576 bytes, a read of
    // 8192 at 1044480 gets the last 4096, and one at the end gets an empty answer, which means end
    // of file.
    const quint64 left = m_fileBytes - std::min<quint64>(offset, m_fileBytes);
    const QByteArray zeros(int(std::min<quint64>(size, left)), '\0');
    answer(unique, 0, zeros.constData(), size_t(zeros.size()));
}

void StalledMount::answerPassedReads() {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_heldReads, [this](const HeldRead& read) {
        // Letting go wins over the mark: every held read then fails with EIO, even one the mark
        // has passed.
        if (m_letGo) {
            answer(read.unique, EIO, nullptr, 0);
            return true;
        }
        // Only the start of the read counts: with the mark at 4096, a read of 8192 bytes from 0 is
        // answered whole.
        if (read.offset < m_readMark) {
            answerRead(read.unique, read.offset, read.size);
            return true;
        }
        return false;
    });
}

void StalledMount::letGo() {
    // Only raises the flag; the serving thread sends the errors on its next turn.
    m_letGo = true;
}

// Takes no lock itself, so callers may hold m_mutex. The error is a positive errno, negated here
// as the protocol wants, and a reply with an error has no body.
void StalledMount::answer(quint64 unique, int error, const void* body, size_t size) {
    fuse_out_header header{};
    header.len = quint32(sizeof(header) + size);
    header.error = -error;
    header.unique = unique;
    iovec parts[2] = {{&header, sizeof(header)}, {const_cast<void*>(body), size}};
    // The kernel takes a reply only as one whole write, hence writev for header and body together.
    [[maybe_unused]] const ssize_t written = ::writev(m_fd, parts, size > 0 ? 2 : 1);
}

// Locks m_mutex, which is not recursive, so it must not be called with the lock held.
void StalledMount::hold(quint64 unique) {
    if (m_letGo) {
        answer(unique, EIO, nullptr, 0);
        return;
    }
    std::lock_guard lock(m_mutex);
    m_held.push_back(unique); // never answered: the mount has stalled
    ++m_stalls;
}

void StalledMount::serve() {
    // The kernel refuses a read whose buffer could not take the largest request, so this is far
    // above the max_write agreed in FUSE_INIT.
    std::vector<char> buffer(kRequestRoom + 64 * 1024);
    while (!m_stop) {
        if (m_letGo) {
            std::lock_guard lock(m_mutex);
            for (const quint64 unique : m_held) {
                answer(unique, EIO, nullptr, 0);
            }
            m_held.clear();
        }
        answerPassedReads();
        pollfd ready{m_fd, POLLIN, 0};
        // The timeout brings the loop round without any request, so that a stop, a letting go or a
        // moved mark is noticed on an idle mount.
        if (::poll(&ready, 1, 20) <= 0) {
            continue;
        }
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n < ssize_t(sizeof(fuse_in_header))) {
            // These errors concern a single read, such as a request withdrawn before it was
            // fetched; other errors end the thread.
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) {
                continue;
            }
            return; // unmounted
        }
        fuse_in_header in{};
        std::memcpy(&in, buffer.data(), sizeof(in));
        switch (in.opcode) {
        case FUSE_INIT: {
            const auto init = bodyAs<fuse_init_in>(buffer);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            // Both sides must speak the same minor version, so the lower of the two is taken.
            out.minor = std::min<quint32>(init.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = init.max_readahead;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = 4096;
            answer(in.unique, 0, &out, sizeof(out));
            break;
        }
        case FUSE_GETATTR: {
            if (in.nodeid == kFile && m_stall == Stall::Status) {
                hold(in.unique);
                break;
            }
            if (in.nodeid != kRoot && in.nodeid != kFile) {
                answer(in.unique, ENOENT, nullptr, 0);
                break;
            }
            // The validity times stay zero, so the kernel does not cache the attributes and asks
            // again at the next stat. That lets a later stallFromNow(Stall::Status) take effect.
            fuse_attr_out out{};
            out.attr = attrOf(in.nodeid, m_fileBytes);
            answer(in.unique, 0, &out, sizeof(out));
            break;
        }
        case FUSE_LOOKUP: {
            const char* name = buffer.data() + sizeof(fuse_in_header);
            if (in.nodeid != kRoot || std::strcmp(name, kFileName) != 0) {
                answer(in.unique, ENOENT, nullptr, 0);
                break;
            }
            // A lookup's reply carries the file's attributes, so a stalled stat has to be held
            // here as well as in FUSE_GETATTR.
            if (m_stall == Stall::Status) {
                hold(in.unique);
                break;
            }
            fuse_entry_out out{};
            out.nodeid = kFile;
            out.generation = 1;
            out.attr = attrOf(kFile, m_fileBytes);
            answer(in.unique, 0, &out, sizeof(out));
            break;
        }
        case FUSE_OPENDIR:
        case FUSE_OPEN: {
            fuse_open_out out{};
            out.fh = in.nodeid;
            // Direct I/O keeps file reads out of the page cache, so they reach this thread with
            // the caller's own offset and can be held.
            out.open_flags = in.opcode == FUSE_OPEN ? FOPEN_DIRECT_IO : 0;
            answer(in.unique, 0, &out, sizeof(out));
            break;
        }
        case FUSE_READDIR: {
            if (m_stall == Stall::Listing) {
                hold(in.unique);
                break;
            }
            const auto read = bodyAs<fuse_read_in>(buffer);
            const QByteArray entries = read.offset == 0 ? listing() : QByteArray();
            answer(in.unique, 0, entries.constData(), size_t(entries.size()));
            break;
        }
        case FUSE_READ:
            if (m_stall == Stall::Read) {
                // A full read stall comes before the mark. With the mark at its initial highest
                // value, reads at ordinary offsets go on to be answered.
                hold(in.unique);
            } else if (const auto read = bodyAs<fuse_read_in>(buffer); read.offset >= m_readMark) {
                std::lock_guard lock(m_mutex);
                m_heldReads.push_back({in.unique, read.offset, read.size});
                ++m_stalls;
            } else {
                answerRead(in.unique, read.offset, read.size);
            }
            break;
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
            answer(in.unique, 0, nullptr, 0);
            break;
        case FUSE_INTERRUPT: {
            // The kernel asks this only of a request whose caller got a fatal signal.
            const auto interrupt = bodyAs<fuse_interrupt_in>(buffer);
            std::lock_guard lock(m_mutex);
            // The interrupt carries an id of its own and names the waiting request in its body.
            // Erasing that id from m_held keeps it from being answered a second time when the
            // mount lets go.
            const auto held = std::find(m_held.begin(), m_held.end(), interrupt.unique);
            if (m_killed == Killed::Ends && held != m_held.end()) {
                m_held.erase(held);
                answer(interrupt.unique, EINTR, nullptr, 0);
            }
            break; // the interrupt itself is not answered
        }
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
            break; // no answer expected
        case FUSE_DESTROY:
            answer(in.unique, 0, nullptr, 0);
            return;
        default:
            // ENOSYS tells the kernel that the operation is not supported, so it does not wait for
            // an answer.
            answer(in.unique, ENOSYS, nullptr, 0);
            break;
        }
    }
}
