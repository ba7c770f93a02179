#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The one clock-driven engine behind every view animation of the kit. A run holds the
// property changes recorded by one animation block and moves them frame by frame through the
// foundation Clock, so tests finish an animation by advancing virtual time.
//
// Runs can also be paused and driven by hand (interactive transitions): setFraction() places
// them, resume() lets them run on to the end or back to the start.
class ViewAnimator {
public:
    // Maps elapsed time (0..1) to progress (0..1, springs may overshoot).
    using Curve = std::function<double(double)>;
    using Completion = std::function<void(bool finished)>;

    struct Tween {
        QPointer<QObject> target;
        QByteArray property; // "geometry", "alpha", or any Qt property
        QVariant from;
        QVariant to;
        double relativeStart = 0.0;
        double relativeDuration = 1.0;
    };

    struct Run {
        quint64 id = 0;
        double duration = 0.0;
        double delay = 0.0;
        Curve curve;
        std::vector<Tween> tweens;
        // Every object the block animated, kept when a later block takes its tweens over. When
        // all of them are destroyed before the end, the completion is dropped: it was written
        // for those views and would touch freed memory.
        std::vector<QPointer<QObject>> views;
        Completion completion;
        double startTime = 0.0; // seconds on the Clock when the delay began
        bool paused = false;
        bool reversing = false;
        double fraction = 0.0; // time fraction reached so far
        double reverseFrom = 0.0;
        double resumeTime = 0.0;
    };
    using RunPtr = std::shared_ptr<Run>;

    static ViewAnimator& shared();

    // Starts a run: every tween at fraction 0 now, moving while the clock goes on. A zero
    // duration applies the end values and completes at once.
    RunPtr start(RunPtr run);
    // Drops every running tween of this property of the target (a new value replaces it).
    void removeTweens(QObject* target, const QByteArray& property);
    void setFraction(const RunPtr& run, double fraction);
    void pause(const RunPtr& run);
    // Lets a paused run go on to the end (forward) or back to its start values.
    void resume(const RunPtr& run, bool forward);
    // Applies the values of the given time fraction to every tween of a run.
    static void apply(const Run& run, double fraction);
    static void applyValue(QObject* target, const QByteArray& property, const QVariant& value);
    static QVariant currentValue(QObject* target, const QByteArray& property);
    // Records the target among the run's views (once).
    static void addView(Run& run, QObject* target);
    // Whether the run animated views and every one of them is gone.
    [[nodiscard]] static bool viewsGone(const Run& run);

    [[nodiscard]] int runningCount() const { return int(m_runs.size()); }

    // When set, started runs are handed here and start paused (interactive transitions).
    void setCapture(std::vector<RunPtr>* capture) { m_capture = capture; }

private:
    void dropStaleRuns();
    void scheduleTick();
    void tick();
    void finish(const RunPtr& run, bool finished);

    std::vector<RunPtr> m_runs;
    std::vector<RunPtr>* m_capture = nullptr;
    quint64 m_nextId = 1;
    quint64 m_epoch = 0;
    bool m_tickScheduled = false;
};
