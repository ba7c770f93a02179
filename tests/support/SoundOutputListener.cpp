/*
 * Records through a `parec` child process and turns its raw samples into loudness levels. Once
 * start() has launched the child, its output gathers in the process's buffer until levels() drains
 * it, cuts it into whole steps and keeps the remainder for the next call.
 */
#include "SoundOutputListener.h"

#include "TestSupport.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/prctl.h>

namespace testing_support {

SoundOutputListener::~SoundOutputListener() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kPatienceMs);
    }
}

// The modifier runs in the child before `parec` replaces it, so the kernel ends the recorder even
// when the test program dies without running the destructor.
bool SoundOutputListener::start(QString* reason) {
    // The server's only sink is "out" (PrivateSoundServer); PULSE_SERVER names the server.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=out.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--latency-msec=50")});
    if (!m_process.waitForStarted(kPatienceMs)) {
        *reason = QStringLiteral("parec did not start: ") + m_process.errorString();
        return false;
    }
    return true;
}

const std::vector<double>& SoundOutputListener::levels() {
    m_pending += m_process.readAllStandardOutput();
    // 8000 × 0.1 gives 800 samples, or 1600 bytes at two bytes each; 4000 pending bytes yield two
    // levels and leave 800.
    const qsizetype stepBytes = qsizetype(kRate * kStepSeconds) * 2;
    qsizetype used = 0;
    for (; m_pending.size() - used >= stepBytes; used += stepBytes) {
        std::vector<int16_t> samples(size_t(stepBytes / 2));
        std::memcpy(samples.data(), m_pending.constData() + used, size_t(stepBytes));
        double squares = 0;
        for (const int16_t sample : samples) {
            squares += double(sample) * sample;
        }
        m_levels.push_back(std::sqrt(squares / double(samples.size())) / 32768.0);
    }
    m_pending.remove(0, used);
    return m_levels;
}

} // namespace testing_support
