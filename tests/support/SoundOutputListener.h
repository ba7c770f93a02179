#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <vector>

namespace testing_support {

// What the private sound server (PrivateSoundServer) plays, as its null sink's monitor hears it:
// `parec` on the monitor, the level of each tenth of a second from the start of listening. The
// monitor hears silence while nothing plays.
class SoundOutputListener {
public:
    static constexpr double kStepSeconds = 0.1;

    SoundOutputListener() = default;
    ~SoundOutputListener();
    SoundOutputListener(const SoundOutputListener&) = delete;
    SoundOutputListener& operator=(const SoundOutputListener&) = delete;

    // Starts listening; false, with the reason, when parec does not start.
    [[nodiscard]] bool start(QString* reason);
    // The root-mean-square level (0 silence to 1 full scale) of every whole step heard so far,
    // oldest first.
    [[nodiscard]] const std::vector<double>& levels();

private:
    static constexpr int kRate = 8000;

    QProcess m_process;
    QByteArray m_pending;
    std::vector<double> m_levels;
};

} // namespace testing_support
