#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

#include <functional>

// Watches the photo folders for added, removed and renamed files and folders, and calls back
// once per event-loop turn however many changes came in it. Main thread only.
class PhotoFolderWatcher : public QObject {
public:
    explicit PhotoFolderWatcher(std::function<void()> changed);

    // Replaces the watched folders.
    void watch(const QStringList& folders);

private:
    QFileSystemWatcher m_watcher;
    std::function<void()> m_changed;
    bool m_pending = false;
};
