// Serves a temporary folder at a mount point through libfuse, so that a test can have file calls
// fail or locks refused there. The constructor maps a shared state, mounts, then forks a child
// that answers the kernel's calls. Most handlers look at that state first, then make the same call
// on the backing folder and hand back its result or a negative errno. fail() changes the state
// from the test's process, and the destructor undoes the steps in reverse order. The API version
// must be defined before the FUSE header is read.
#define FUSE_USE_VERSION 31
#include "PassThroughDisk.h"

#include <QFile>

#include <fuse3/fuse.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

// The pointer is the one given to fuse_new(), so this works only where libfuse has set a context,
// as in a handler.
const PassThroughDisk::Served& served() {
    return *static_cast<const PassThroughDisk::Served*>(fuse_get_context()->private_data);
}

using Failing = PassThroughDisk::Failing;

// Whether a call of this kind fails now.
bool failing(Failing kind) {
    const Failing now = served().failing->load();
    // With Data set, only the handlers that ask for Data fail: truncate, read, write and fsync.
    // With Everything set, those that ask for either kind do.
    return now == Failing::Everything || (now == Failing::Data && kind == Failing::Data);
}

// Each call is passed through to the backing folder: the path the kernel names, under it.
std::string backed(const char* path) {
    // The kernel's path begins with a slash, so "/a/b" is simply appended to the folder.
    return served().backingPath.toStdString() + path;
}

int result(int returned) {
    // libfuse takes errors as negative errno values, so errno must be read right after the call.
    return returned < 0 ? -errno : 0;
}

int getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    // An open file is asked by its descriptor, which still works once its name is gone. Otherwise
    // lstat() describes a link itself, not its target.
    return result(fi ? ::fstat(int(fi->fh), st) : ::lstat(backed(path).c_str(), st));
}

int readlink(const char* path, char* buffer, size_t size) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    // One byte is kept back, as readlink() writes no terminator and libfuse expects one.
    const ssize_t length = ::readlink(backed(path).c_str(), buffer, size - 1);
    if (length < 0) {
        return -errno;
    }
    buffer[length] = '\0';
    return 0;
}

int mkdir(const char* path, mode_t mode) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    // The leading colons matter in these handlers: a plain mkdir would name this function, not the
    // system's.
    return result(::mkdir(backed(path).c_str(), mode));
}

int unlink(const char* path) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(::unlink(backed(path).c_str()));
}

int rmdir(const char* path) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(::rmdir(backed(path).c_str()));
}

int symlink(const char* target, const char* path) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    // The target is stored as given; only the link's own path is put under the backing folder.
    return result(::symlink(target, backed(path).c_str()));
}

int rename(const char* from, const char* to, unsigned int flags) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    // Flags ask for an exchange or for no replacing, which plain rename() cannot promise, so they
    // are refused rather than ignored.
    if (flags != 0) {
        return -EINVAL;
    }
    return result(::rename(backed(from).c_str(), backed(to).c_str()));
}

int link(const char* from, const char* to) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(::link(backed(from).c_str(), backed(to).c_str()));
}

int chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(fi ? ::fchmod(int(fi->fh), mode) : ::chmod(backed(path).c_str(), mode));
}

int chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(fi ? ::fchown(int(fi->fh), uid, gid) : ::lchown(backed(path).c_str(), uid, gid));
}

int truncate(const char* path, off_t size, fuse_file_info* fi) {
    // Changing the size counts as data, so this fails already in the Data state, while chmod and
    // rename still work.
    if (failing(Failing::Data)) {
        return -EIO;
    }
    return result(fi ? ::ftruncate(int(fi->fh), size) : ::truncate(backed(path).c_str(), size));
}

int utimens(const char* path, const timespec times[2], fuse_file_info* fi) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(fi ? ::futimens(int(fi->fh), times)
                     : ::utimensat(AT_FDCWD, backed(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int open(const char* path, fuse_file_info* fi) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    const int fd = ::open(backed(path).c_str(), fi->flags);
    if (fd < 0) {
        return -errno;
    }
    // The descriptor travels in fh to the later calls on this open file, until release() closes
    // it.
    fi->fh = uint64_t(fd);
    // Direct I/O keeps the kernel's page cache out, so reads reach read() and meet a failure set
    // after the open. With the cache, a read may be answered without coming here.
    fi->direct_io = served().behaviour.uncached ? 1 : 0;
    return 0;
}

int create(const char* path, mode_t mode, fuse_file_info* fi) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    // The flags come from the kernel's request, and the mode is used only if the file is made.
    const int fd = ::open(backed(path).c_str(), fi->flags, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = uint64_t(fd);
    fi->direct_io = served().behaviour.uncached ? 1 : 0;
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    if (failing(Failing::Data)) {
        return -EIO;
    }
    // pread() takes its own offset, so the server's threads can share a descriptor without moving
    // each other's position.
    const ssize_t done = ::pread(int(fi->fh), buffer, size, offset);
    return done < 0 ? -errno : int(done);
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    if (failing(Failing::Data)) {
        return -EIO;
    }
    const ssize_t done = ::pwrite(int(fi->fh), buffer, size, offset);
    return done < 0 ? -errno : int(done);
}

int statfs(const char* path, struct statvfs* st) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(::statvfs(backed(path).c_str(), st));
}

// Closes whatever the failing state is, or descriptors would pile up in the server.
int release(const char*, fuse_file_info* fi) {
    ::close(int(fi->fh));
    return 0;
}

int fsync(const char*, int dataOnly, fuse_file_info* fi) {
    if (failing(Failing::Data)) {
        return -EIO;
    }
    return result(dataOnly ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    DIR* dir = ::opendir(backed(path).c_str());
    if (!dir) {
        return -errno;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        // The directory entry's type is the file type part of a mode, shifted down by 12 bits:
        // DT_DIR, 4, becomes 0x4000, which is S_IFDIR.
        st.st_mode = mode_t(entry->d_type) << 12;
        // Offset 0 tells libfuse that the whole listing comes in one go; a result other than 0
        // means its buffer takes no more.
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)) != 0) {
            break;
        }
    }
    ::closedir(dir);
    return 0;
}

int access(const char* path, int mask) {
    if (failing(Failing::Everything)) {
        return -EIO;
    }
    return result(::access(backed(path).c_str(), mask));
}

int refusedFlock(const char*, fuse_file_info*, int) {
    return -ENOLCK;
}

// Nothing is ever held, so there is nothing to let go.
int refusedRecordLock(const char*, fuse_file_info*, int, struct flock* lock) {
    return lock->l_type == F_UNLCK ? 0 : -ENOLCK;
}

fuse_operations operations(const PassThroughDisk::Behaviour& behaviour) {
    fuse_operations ops{};
    ops.getattr = getattr;
    ops.readlink = readlink;
    ops.mkdir = mkdir;
    ops.unlink = unlink;
    ops.rmdir = rmdir;
    ops.symlink = symlink;
    ops.rename = rename;
    ops.link = link;
    ops.chmod = chmod;
    ops.chown = chown;
    ops.truncate = truncate;
    ops.open = open;
    ops.read = read;
    ops.write = write;
    ops.statfs = statfs;
    ops.release = release;
    ops.fsync = fsync;
    ops.readdir = readdir;
    ops.access = access;
    ops.create = create;
    ops.utimens = utimens;
    // The kernel keeps the locks the file system has no call for: fcntl() record locks (SQLite's
    // work there) and flock(), each unless it is refused.
    if (behaviour.refuseFlock) {
        ops.flock = refusedFlock;
    }
    if (behaviour.refuseRecordLocks) {
        ops.lock = refusedRecordLock;
    }
    ops.init = [](fuse_conn_info*, fuse_config* config) -> void* {
        // Shows the backing files' inode numbers instead of ones made up by libfuse, so two hard
        // links are seen as one file.
        config->use_ino = 1;
        // What init returns becomes the private data, so the same pointer must be handed back for
        // served() to work.
        return fuse_get_context()->private_data;
    };
    return ops;
}

// How error() begins: the reason a test skips with, which CI does not let pass.
const QString kUnavailable = QStringLiteral("no FUSE file system can be made here: ");

} // namespace

// Stops at the first step that fails and leaves the reason in m_error; the destructor then undoes
// only the steps that were reached.
PassThroughDisk::PassThroughDisk(Behaviour behaviour) {
    if (!m_backing.isValid() || !m_mountPoint.isValid()) {
        m_error = kUnavailable + QStringLiteral("no temporary folder");
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_error =
            kUnavailable +
            QStringLiteral("cannot use /dev/fuse: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // The server is a forked child with its own copy of ordinary memory. Only a shared mapping
    // lets it see what fail() stores in the parent.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<Failing>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        m_error = kUnavailable + QStringLiteral("cannot share memory with the FUSE server");
        return;
    }
    m_failing = new (shared) std::atomic<Failing>(Failing::Nothing);
    // Kept as a member because libfuse holds its address, and filled before the fork so that the
    // child's copy is complete.
    m_served = Served{QFile::encodeName(m_backing.path()), behaviour, m_failing};
    char program[] = "lanxu-pass-through-disk";
    char* arguments[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    const fuse_operations ops = operations(behaviour);
    m_fuse = fuse_new(&args, &ops, sizeof ops, &m_served);
    fuse_opt_free_args(&args);
    if (!m_fuse) {
        m_error = kUnavailable + QStringLiteral("cannot make a FUSE file system");
        return;
    }
    if (fuse_mount(m_fuse, QFile::encodeName(m_mountPoint.path()).constData()) != 0) {
        m_error = kUnavailable + QStringLiteral("cannot mount a FUSE file system (mounting needs root)");
        return;
    }
    // Mounted before the fork, so the child inherits the open FUSE device and the path is already
    // a mount when the constructor returns. Calls made before the child's loop runs wait in the
    // kernel.
    m_mounted = true;
    // Served by a child: killing it ends the file system at once, even under a file a client
    // still holds open there.
    m_server = ::fork();
    // The child is killed when the thread that forked it ends, so a crashed test leaves no server
    // behind. _exit() skips the destructors and exit handlers, which are the parent's to run.
    if (m_server == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        fuse_loop_mt(m_fuse, 0);
        ::_exit(0);
    }
    if (m_server < 0) {
        m_error = kUnavailable + QStringLiteral("cannot start the FUSE server: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

PassThroughDisk::~PassThroughDisk() {
    // The test for a positive number matters: after a failed fork this is -1, and kill() would
    // take that as every process it may signal.
    if (m_server > 0) {
        ::kill(m_server, SIGKILL);
        ::waitpid(m_server, nullptr, 0);
    }
    // Also needed when the fork failed, since the mount was made before it.
    if (m_mounted) {
        fuse_unmount(m_fuse);
    }
    if (m_fuse) {
        fuse_destroy(m_fuse); // closes the last hold on the file system
    }
    // Let go last, when the child that reads it has ended.
    if (m_failing) {
        ::munmap(m_failing, sizeof(std::atomic<Failing>));
    }
}

// Holds from the next call the server handles until another state is stored. The constructor must
// have got as far as the shared memory, so check error() first.
void PassThroughDisk::fail(Failing what) {
    m_failing->store(what);
}

} // namespace testing_support
