#pragma once

#include <QObject>

#include <functional>

// The accelerometer. This machine has none that moves, so the acceleration it reports is set
// by tests (or left at rest, flat on a table); updates arrive on the main thread at the update
// interval, timed by the foundation's Clock.
class MotionManager : public QObject {
public:
    struct Acceleration {
        double x = 0;
        double y = 0;
        double z = -1;
    };
    using Handler = std::function<void(const Acceleration& acceleration)>;

    MotionManager() = default;
    ~MotionManager() override;

    [[nodiscard]] bool isAccelerometerAvailable() const { return available(); }
    [[nodiscard]] bool isAccelerometerActive() const { return m_task != 0; }
    void setAccelerometerUpdateInterval(double seconds) { m_interval = seconds; }
    void startAccelerometerUpdates(Handler handler);
    void stopAccelerometerUpdates();

    // The simulated device.
    static void setAvailable(bool available);
    [[nodiscard]] static bool available();
    static void setAcceleration(const Acceleration& acceleration);
    [[nodiscard]] static Acceleration acceleration();
    static void reset();

private:
    void schedule();

    Handler m_handler;
    double m_interval = 0.1;
    quint64 m_task = 0;
};
