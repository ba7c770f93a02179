#pragma once

#include <QObject>

// The sensor beside the earpiece that tells whether the phone is held to the ear. It reports
// only while monitoring is enabled; tests and demos move the phone with setNear().
class ProximitySensor : public QObject {
    Q_OBJECT
public:
    static ProximitySensor& shared();

    void setMonitoringEnabled(bool enabled);
    [[nodiscard]] bool isMonitoringEnabled() const { return m_monitoring; }
    // True while something is close to the sensor (and monitoring is on).
    [[nodiscard]] bool proximityState() const { return m_monitoring && m_near; }

    void setNear(bool near);

signals:
    void proximityStateDidChange(bool near);

private:
    ProximitySensor() = default;
    bool m_monitoring = false;
    bool m_near = false;
};
