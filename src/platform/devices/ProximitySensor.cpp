/*
 * Combines monitoring and nearness into one reported state and signals only when that state
 * changes.
 */
#include "ProximitySensor.h"

ProximitySensor& ProximitySensor::shared() {
    static ProximitySensor* instance = new ProximitySensor;
    return *instance;
}

void ProximitySensor::setMonitoringEnabled(bool enabled) {
    if (m_monitoring == enabled) {
        return;
    }
    // Read before the switch: if near is set, disabling turns true into false and emits false.
    const bool wasNear = proximityState();
    m_monitoring = enabled;
    if (wasNear != proximityState()) {
        emit proximityStateDidChange(proximityState());
    }
}

void ProximitySensor::setNear(bool near) {
    if (m_near == near) {
        return;
    }
    m_near = near;
    if (m_monitoring) {
        emit proximityStateDidChange(near);
    }
}
