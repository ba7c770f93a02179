#include "PhotoFolderWatcher.h"

#include "Clock.h"
#include "Dispatch.h"

#include <QPointer>
#include <QSet>

namespace {

// Adds the paths not watched yet; a set, since a reading may hand over thousands at once.
void addUnwatched(QFileSystemWatcher& watcher, const QSet<QString>& watched, const QStringList& wanted) {
    QStringList added;
    for (const QString& path : wanted) {
        if (!watched.contains(path)) {
            added.append(path);
        }
    }
    if (!added.isEmpty()) {
        watcher.addPaths(added);
    }
}

// Replaces what a watcher watches of one kind with the wanted list.
void replaceWatched(QFileSystemWatcher& watcher, const QStringList& watched, const QStringList& wanted) {
    const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
    QStringList gone;
    for (const QString& path : watched) {
        if (!wantedSet.contains(path)) {
            gone.append(path);
        }
    }
    if (!gone.isEmpty()) {
        watcher.removePaths(gone);
    }
    addUnwatched(watcher, QSet<QString>(watched.cbegin(), watched.cend()), wanted);
}

} // namespace

PhotoFolderWatcher::PhotoFolderWatcher(std::function<void()> changed) : m_changed(std::move(changed)) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { announceSoon(); });
    // Each write moves the moment on; the file counts as whole once the writes stop.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        if (m_settleTask != 0) {
            Clock::cancel(m_settleTask);
        }
        m_settleTask = Clock::schedule(
            kSettleSeconds,
            [this] {
                m_settleTask = 0;
                announceSoon();
            },
            this);
    });
}

PhotoFolderWatcher::~PhotoFolderWatcher() {
    if (m_settleTask != 0) {
        Clock::cancel(m_settleTask);
    }
}

void PhotoFolderWatcher::announceSoon() {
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
}

void PhotoFolderWatcher::watch(const QStringList& folders, const QStringList& freshFiles) {
    replaceWatched(m_watcher, m_watcher.directories(), folders);
    replaceWatched(m_watcher, m_watcher.files(), freshFiles);
}

void PhotoFolderWatcher::add(const QStringList& folders) {
    const QStringList watched = m_watcher.directories();
    addUnwatched(m_watcher, QSet<QString>(watched.cbegin(), watched.cend()), folders);
}
