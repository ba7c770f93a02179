#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class QWidget;
class UIGestureRecognizerDelegate;

// A gesture recogniser on any widget, fed with the mouse and touch events of the widget and
// its descendants (the hit view's whole chain, as on the phone). Recognisers of one touch
// compete: the first to begin fails the others unless a delegate lets them run together;
// requireGestureRecognizerToFail() makes one wait for another's failure.
class UIGestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr State Recognized = State::Ended;
    using Action = std::function<void(UIGestureRecognizer*)>;

    explicit UIGestureRecognizer(Action action = {});
    ~UIGestureRecognizer() override;

    void addTarget(Action action);
    [[nodiscard]] QWidget* view() const { return m_view; }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    // Disabling a running recogniser cancels it.
    void setEnabled(bool enabled);
    void setDelegate(UIGestureRecognizerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] UIGestureRecognizerDelegate* delegate() const { return m_delegate; }
    void requireGestureRecognizerToFail(UIGestureRecognizer* other);
    // When set (the default), the hit view loses the touch once this recogniser recognises.
    [[nodiscard]] bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }

    // The touches' centre in the given view's coordinates (the recogniser's view when null).
    [[nodiscard]] QPointF locationInView(const QWidget* view = nullptr) const;
    [[nodiscard]] int numberOfTouches() const { return int(m_touches.size()); }
    // The view the current touches started on (the hit view).
    [[nodiscard]] QWidget* touchedView() const { return m_touchedView; }

    // Subclasses veto their own beginning here (the delegate is asked as well).
    [[nodiscard]] virtual bool shouldBegin() { return true; }
    [[nodiscard]] virtual bool isDiscrete() const { return false; }
    // Recognisers of several fingers make their view take raw touch events.
    [[nodiscard]] virtual bool needsMultiTouch() const { return false; }

protected:
    friend class GestureArena;
    friend void addGestureRecognizer(QWidget* view, UIGestureRecognizer* recognizer);
    friend void removeGestureRecognizer(QWidget* view, UIGestureRecognizer* recognizer);

    // Touches in window coordinates; the arena keeps them up to date before each call.
    virtual void touchesBegan() {}
    virtual void touchesMoved() {}
    virtual void touchesEnded() {}
    virtual void touchesCancelled();
    // Back to Possible after a gesture; clear per-gesture state.
    virtual void reset() {}
    // A Ctrl + wheel step, as pinch zoom; ignored by default.
    virtual bool wheelZoom(double factor, const QPointF& windowPoint) {
        (void)factor, (void)windowPoint;
        return false;
    }

    void setState(State state);
    // A recogniser between taps keeps its place in the competition while no finger is down.
    void setWaiting(bool waiting) { m_waiting = waiting; }
    // Ends a gesture that no touch sequence carries (wheel zoom): back to Possible at once.
    void resetToPossible();
    [[nodiscard]] const QMap<int, QPointF>& touches() const { return m_touches; }

    [[nodiscard]] QPointF centroid() const;
    // Converts a point from window to view coordinates.
    [[nodiscard]] QPointF mapFromWindow(const QPointF& windowPoint, const QWidget* view = nullptr) const;

private:
    void fire();

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_touchedView;
    QList<Action> m_actions;
    QList<QPointer<UIGestureRecognizer>> m_requiredToFail;
    UIGestureRecognizerDelegate* m_delegate = nullptr;
    QMap<int, QPointF> m_touches;
    QPointF m_lastCentroid;
    State m_state = State::Possible;
    State m_pendingState = State::Possible; // waiting for a required recogniser to fail
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_waiting = false;
};

// Attaches the recogniser to the view, which owns it from then on.
void addGestureRecognizer(QWidget* view, UIGestureRecognizer* recognizer);
void removeGestureRecognizer(QWidget* view, UIGestureRecognizer* recognizer);
[[nodiscard]] QList<UIGestureRecognizer*> gestureRecognizers(const QWidget* view);
