#include "MountTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A table of some thousands of mounts (a busy container host) is well below this.
constexpr qsizetype kMaxTableBytes = 8 << 20;

struct Mount {
    QByteArray point;
    QString device;
};

struct Table {
    std::mutex mutex;
    int fd = -1;               // guarded by mutex
    bool opened = false;       // guarded by mutex: the first look was made
    std::vector<Mount> mounts; // guarded by mutex: in the table's order, the later on top
};

// Never destroyed: a call left behind may still ask as the program ends.
Table& table() {
    static auto* shared = new Table;
    return *shared;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// The table writes "\040" and the like for the characters that would split its lines.
QByteArray unescaped(const QByteArray& field) {
    QByteArray plain;
    plain.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size() && isOctal(field.at(i + 1)) &&
            isOctal(field.at(i + 2)) && isOctal(field.at(i + 3))) {
            plain += char(((field.at(i + 1) - '0') << 6) | ((field.at(i + 2) - '0') << 3) |
                          (field.at(i + 3) - '0'));
            i += 3;
        } else {
            plain += field.at(i);
        }
    }
    return plain;
}

bool readTable(Table& t) {
    if (::lseek(t.fd, 0, SEEK_SET) < 0) {
        return false;
    }
    QByteArray text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(t.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, qsizetype(n));
        if (text.size() > kMaxTableBytes) {
            return false;
        }
    }
    std::vector<Mount> mounts;
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw": the device is the
    // third field, the mount point the fifth.
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 5 && fields.at(4).startsWith('/')) {
            mounts.push_back({unescaped(fields.at(4)), QString::fromLatin1(fields.at(2))});
        }
    }
    t.mounts = std::move(mounts);
    return true;
}

// Reads the table at the first look, and again whenever the kernel marks it changed.
void refreshLocked(Table& t) {
    if (!t.opened) {
        t.opened = true;
        t.fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (t.fd >= 0) {
            (void)readTable(t);
        }
        return;
    }
    if (t.fd < 0) {
        return;
    }
    pollfd changed{t.fd, POLLPRI, 0};
    if (::poll(&changed, 1, 0) > 0 && (changed.revents & (POLLPRI | POLLERR)) != 0) {
        (void)readTable(t); // the table as it was, should this reading fail
    }
}

} // namespace

QString MountTable::deviceOf(const QString& path) {
    const QByteArray name = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    Table& t = table();
    std::lock_guard lock(t.mutex);
    refreshLocked(t);
    const Mount* found = nullptr;
    for (const Mount& mount : t.mounts) {
        const bool inside = mount.point == "/" || name == mount.point ||
                            (name.startsWith(mount.point) && name.size() > mount.point.size() &&
                             name.at(mount.point.size()) == '/');
        if (inside && (!found || mount.point.size() >= found->point.size())) {
            found = &mount;
        }
    }
    return found ? found->device : QString();
}
