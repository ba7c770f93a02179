#pragma once

// Watches whether the system lets the app use cellular data and, with its alert on, tells the
// user how to allow it. A desktop never restricts the app, so it only keeps its switches.
class CellularDataMonitor {
public:
    static CellularDataMonitor& shared();

    void start() { m_started = true; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    void setAlertEnabled(bool enabled) { m_alertEnabled = enabled; }
    [[nodiscard]] bool isAlertEnabled() const { return m_alertEnabled; }
    [[nodiscard]] bool isRestricted() const { return false; }
    void reset();

private:
    CellularDataMonitor() = default;
    bool m_started = false;
    bool m_alertEnabled = false;
};
