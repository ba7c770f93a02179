#pragma once

#include <QList>
#include <QString>

#include <mutex>

// Short interface sounds registered once and played by id. Playing is fire-and-forget; the ids
// played are kept so that tests can tell which sounds were played and in what order.
class SystemSound {
public:
    using SoundId = quint32;

    // Registers a sound file; 0 when the file does not exist.
    [[nodiscard]] static SoundId create(const QString& path);
    static void play(SoundId id);

    [[nodiscard]] static QString pathOf(SoundId id);
    [[nodiscard]] static QList<SoundId> played();
    static void clearPlayed();
};
