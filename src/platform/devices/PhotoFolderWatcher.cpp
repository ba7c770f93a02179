#include "PhotoFolderWatcher.h"

#include "Dispatch.h"

#include <QPointer>

PhotoFolderWatcher::PhotoFolderWatcher(std::function<void()> changed) : m_changed(std::move(changed)) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (m_pending) {
            return;
        }
        m_pending = true;
        QPointer<PhotoFolderWatcher> self(this);
        dispatch::mainAsync([self] {
            if (self) {
                self->m_pending = false;
                self->m_changed();
            }
        });
    });
}

void PhotoFolderWatcher::watch(const QStringList& folders) {
    const QStringList watched = m_watcher.directories();
    QStringList gone;
    for (const QString& folder : watched) {
        if (!folders.contains(folder)) {
            gone.append(folder);
        }
    }
    if (!gone.isEmpty()) {
        m_watcher.removePaths(gone);
    }
    QStringList added;
    for (const QString& folder : folders) {
        if (!watched.contains(folder)) {
            added.append(folder);
        }
    }
    if (!added.isEmpty()) {
        m_watcher.addPaths(added);
    }
}
