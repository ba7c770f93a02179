#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace testing_support {

// A PulseAudio server of this process's own with two inputs, sine sources at 16 kHz: "sine" at
// 1000 Hz, loaded first and the default, and "sine2" at 1200 Hz; reached through PULSE_SERVER. QtMultimedia
// connects to a sound server once per process, so the server is started once and serves until the program
// ends; the server also ends when this process dies, however it dies.
class PrivateSoundServer {
public:
    static constexpr double kSineHz = 1000.0;
    static constexpr double kSecondSineHz = 1200.0;
    inline static const QString kDefaultSource = QStringLiteral("sine");
    inline static const QString kSecondSource = QStringLiteral("sine2");

    // Starts the server (once) and points this process at it. False, with the reason, when
    // pulseaudio is missing or does not come up.
    [[nodiscard]] static bool start(QString* reason);
    // Points this process at a server that is not there: a machine without sound devices.
    static void useNone();
    // Makes the source the server's default, as `pactl set-default-source` does for a user.
    [[nodiscard]] static bool setDefaultSource(const QString& name, QString* reason);
    // Suspends the source or lets it go on, as `pactl suspend-source` does: a suspended source
    // hands over nothing, while the server answers as ever.
    [[nodiscard]] static bool setSourceSuspended(const QString& name, bool suspended, QString* reason);
    // The streams open into the server's output, one line each as `pactl` lists them (a paused
    // player's stream is listed too); none when pactl fails.
    [[nodiscard]] static std::optional<QStringList> outputStreams();
    // Ends the server with SIGKILL, as a crash of the sound server would, and waits until it is
    // gone. Qt Multimedia's own connection does not come back afterwards, even with the server.
    [[nodiscard]] static bool kill(QString* reason);
    // Stops the server (SIGSTOP) or lets it go on (SIGCONT): a stopped server takes connections
    // and answers nothing, as a hung one does.
    [[nodiscard]] static bool setStopped(bool stopped, QString* reason);
    // Starts a killed server again on the same socket, as a user's session brings it back.
    [[nodiscard]] static bool restart(QString* reason);

    ~PrivateSoundServer();

private:
    PrivateSoundServer() = default;
    static PrivateSoundServer& instance();
    bool launch(QString* reason);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

// Lets a stopped sound server go on when the case ends, however it ends.
struct SoundServerGoesOnAtTheEnd {
    SoundServerGoesOnAtTheEnd() = default;
    SoundServerGoesOnAtTheEnd(const SoundServerGoesOnAtTheEnd&) = delete;
    SoundServerGoesOnAtTheEnd& operator=(const SoundServerGoesOnAtTheEnd&) = delete;
    ~SoundServerGoesOnAtTheEnd() {
        QString ignored;
        (void)PrivateSoundServer::setStopped(false, &ignored);
    }
};

// Lets the suspended default source hear again when the case ends, however it ends.
struct DefaultSourceGoesOnAtTheEnd {
    DefaultSourceGoesOnAtTheEnd() = default;
    DefaultSourceGoesOnAtTheEnd(const DefaultSourceGoesOnAtTheEnd&) = delete;
    DefaultSourceGoesOnAtTheEnd& operator=(const DefaultSourceGoesOnAtTheEnd&) = delete;
    ~DefaultSourceGoesOnAtTheEnd() {
        QString ignored;
        (void)PrivateSoundServer::setSourceSuspended(PrivateSoundServer::kDefaultSource, false, &ignored);
    }
};

} // namespace testing_support
