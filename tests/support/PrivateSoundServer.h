#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testing_support {

// A PulseAudio server of this process's own, whose default input is a 1000 Hz sine source at
// 16 kHz, reached through PULSE_SERVER. QtMultimedia connects to a sound server once per process,
// so the server is started once and serves until the program ends; the server also ends when
// this process dies, however it dies.
class PrivateSoundServer {
public:
    static constexpr double kSineHz = 1000.0;

    // Starts the server (once) and points this process at it. False, with the reason, when
    // pulseaudio is missing or does not come up.
    [[nodiscard]] static bool start(QString* reason);
    // Points this process at a server that is not there: a machine without sound devices.
    static void useNone();

    ~PrivateSoundServer();

private:
    PrivateSoundServer() = default;
    bool launch(QString* reason);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

} // namespace testing_support
