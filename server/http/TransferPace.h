#pragma once

#include <QtGlobal>

// Whether one direction of a connection keeps moving: it makes a step each time kStepBytes more
// have gone through, and counts as stalled once kStallSeconds pass without a step. The floor is
// low (about 3 KiB/s) so a slow peer that moves is never taken for a stalled one, and high enough
// that a byte now and then does not pass for progress; it holds as far as what is counted comes
// in pieces smaller than a step (an answer's acknowledgements come in larger ones: HttpConnection).
// Times are clock seconds.
class TransferPace {
public:
    static constexpr qint64 kStepBytes = 16 * 1024;
    static constexpr double kStallSeconds = 5.0;

    // Starts counting afresh: the transfer begins (or has nothing waiting) now.
    void restart(double now) {
        m_lastStep = now;
        m_sinceStep = 0;
        m_stepped = false;
    }
    void moved(qint64 bytes, double now) {
        m_sinceStep += bytes;
        if (m_sinceStep >= kStepBytes) {
            m_lastStep = now;
            m_sinceStep = 0;
            m_stepped = true;
        }
    }
    // Whether it has made a step since it began.
    [[nodiscard]] bool stepped() const { return m_stepped; }
    [[nodiscard]] double lastStep() const { return m_lastStep; }
    [[nodiscard]] double stalledAt() const { return m_lastStep + kStallSeconds; }
    [[nodiscard]] bool stalled(double now) const { return now >= stalledAt(); }

private:
    double m_lastStep = 0;
    qint64 m_sinceStep = 0;
    bool m_stepped = false;
};
