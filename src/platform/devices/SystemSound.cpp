/*
 * Keeps a table of sound files by id and a log of the ids played; nothing is sounded here.
 * create() fills the table, play() logs an id only if the table knows it, and one mutex covers
 * both.
 */
#include "SystemSound.h"

#include <QFileInfo>
#include <QHash>

namespace {

struct Sounds {
    std::mutex mutex; // guards every member
    QHash<SystemSound::SoundId, QString> paths;
    QList<SystemSound::SoundId> played;
    // Starts at 1 because create() answers 0 for a refused path.
    SystemSound::SoundId next = 1;
};

Sounds& sounds() {
    static Sounds instance;
    return instance;
}

} // namespace

SystemSound::SoundId SystemSound::create(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return 0;
    }
    std::lock_guard lock(sounds().mutex);
    const SoundId id = sounds().next++;
    sounds().paths.insert(id, path);
    return id;
}

void SystemSound::play(SoundId id) {
    std::lock_guard lock(sounds().mutex);
    if (sounds().paths.contains(id)) {
        sounds().played.append(id);
    }
}

QString SystemSound::pathOf(SoundId id) {
    std::lock_guard lock(sounds().mutex);
    // An unknown id gives an empty string.
    return sounds().paths.value(id);
}

QList<SystemSound::SoundId> SystemSound::played() {
    std::lock_guard lock(sounds().mutex);
    return sounds().played;
}

void SystemSound::clearPlayed() {
    std::lock_guard lock(sounds().mutex);
    sounds().played.clear();
}
