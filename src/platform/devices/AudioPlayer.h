#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <optional>

class AudioPlayerEngine;

// Plays one audio file or one buffer of file bytes. Creation checks that the audio can be
// decoded and reads its exact length, so a file that cannot be played gives no player at all.
// Sound goes through QtMultimedia; on the foundation's virtual clock (tests) a fake engine moves
// the position with the clock instead, so playback ends exactly when the test says. Main thread.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static std::unique_ptr<AudioPlayer> createWithFile(const QString& path);
    [[nodiscard]] static std::unique_ptr<AudioPlayer> createWithData(const QByteArray& data);
    ~AudioPlayer() override;

    bool prepareToPlay();
    bool play();
    void pause();
    // Stops and undoes the preparation; the position stays where it was.
    void stop();

    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double currentTime() const;
    void setCurrentTime(double seconds);
    void setVolume(double volume);

    // Forces the fake (virtual time) or the real engine for players made from now on; by default
    // the clock's mode decides.
    static void setUseVirtualEngine(std::optional<bool> useVirtual);

signals:
    // The audio played to its end (successfully) or stopped because decoding failed.
    void didFinishPlaying(bool successfully);
    // The audio session was interrupted while this player played; it has paused.
    void beginInterruption();

private:
    AudioPlayer(QString path, double duration);

    QString m_path;
    double m_duration = 0;
    std::unique_ptr<QTemporaryFile> m_dataFile;
    std::unique_ptr<AudioPlayerEngine> m_engine;
};
