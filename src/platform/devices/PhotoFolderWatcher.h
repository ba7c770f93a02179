#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

#include <functional>

// Watches the photo folders for added, removed and renamed files and folders, and calls back
// once per event-loop turn however many changes came in it. Files that may still be written
// (a picture being copied in) are watched too: once one has stopped changing for a moment, the
// callback runs, so the library reads it whole. Main thread only.
class PhotoFolderWatcher : public QObject {
public:
    explicit PhotoFolderWatcher(std::function<void()> changed);
    ~PhotoFolderWatcher() override;

    // Replaces the watched folders, and the watched files that may still be written.
    void watch(const QStringList& folders, const QStringList& freshFiles = {});
    // Watches these folders too, keeping everything watched now.
    void add(const QStringList& folders);

    // How long a written file must stay unchanged before it counts as whole.
    static constexpr double kSettleSeconds = 1.0;

private:
    void announceSoon();

    QFileSystemWatcher m_watcher;
    std::function<void()> m_changed;
    bool m_pending = false;
    quint64 m_settleTask = 0;
};
