#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Counts the opens of some files by any process, through the kernel's inotify: a test's proof
// that the client never opened a file (a canary) it must not read. The kernel queues an open's
// event before the open returns, so a count read after the client's work has ended is whole.
class FileOpenWatch {
public:
    // The files must exist.
    explicit FileOpenWatch(const QStringList& paths);
    ~FileOpenWatch();
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    [[nodiscard]] bool isWatching() const { return m_fd >= 0 && m_watches.size() == m_counts.size(); }
    // Opens of that file so far; of every watched file with an empty path.
    [[nodiscard]] int opens(const QString& path = {});

private:
    void readEvents();

    int m_fd = -1;
    QHash<int, QString> m_watches; // by watch descriptor
    QHash<QString, int> m_counts;
};
