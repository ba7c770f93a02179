/*
 * Counts opens by giving each path an inotify watch and tallying the queued events whenever
 * opens() is called. Events map back to a path through the watch descriptor, so the counts move
 * only when the queue is read.
 */
#include "FileOpenWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <utility>

FileOpenWatch::FileOpenWatch(const QStringList& paths) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const QString& path : paths) {
        // The count is entered even if the watch then fails, so isWatching() can tell by the two
        // sizes that a file is not covered.
        m_counts.insert(path, 0);
        if (m_fd < 0) {
            continue;
        }
        const int watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
        if (watch >= 0) {
            m_watches.insert(watch, path);
        }
    }
}

FileOpenWatch::~FileOpenWatch() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int FileOpenWatch::opens(const QString& path) {
    readEvents();
    if (!path.isEmpty()) {
        return m_counts.value(path);
    }
    int total = 0;
    for (const int count : std::as_const(m_counts)) {
        total += count;
    }
    return total;
}

void FileOpenWatch::readEvents() {
    if (m_fd < 0) {
        return;
    }
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (;;) {
        // The descriptor is non-blocking, so an empty queue gives -1 here and ends the loop
        // instead of holding the test.
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0) {
            return;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof(event));
            if ((event.mask & IN_OPEN) != 0) {
                const auto watched = m_watches.constFind(event.wd);
                if (watched != m_watches.constEnd()) {
                    ++m_counts[*watched];
                }
            }
            // Events vary in size: the header is followed by event.len bytes of name, which must
            // be skipped too.
            at += ssize_t(sizeof(inotify_event)) + ssize_t(event.len);
        }
    }
}
