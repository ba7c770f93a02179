#pragma once

#include "UIGestureRecognizer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QEvent;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;
class QWidget;

// Feeds mouse and touch sequences to the recognisers of the touched view's chain and settles
// their competition. Installed on the application once the first recogniser is attached.
class GestureArena : public QObject {
    Q_OBJECT
public:
    static GestureArena& shared();
    // Runs the recogniser's actions as for a whole gesture at the middle of its view (began then
    // ended, or ended for a discrete one) with no finger: what the keyboard or assistive
    // technology does in place of a touch. Nothing while it is disabled, detached or in a gesture.
    static void performWithoutTouch(UIGestureRecognizer* recognizer);

    void attach(QWidget* view, UIGestureRecognizer* recognizer);
    void detach(QWidget* view, UIGestureRecognizer* recognizer);
    [[nodiscard]] QList<UIGestureRecognizer*> recognizers(const QWidget* view) const;

    // State changes requested by recognisers pass through here.
    void requestState(UIGestureRecognizer* recognizer, UIGestureRecognizer::State state);
    // A recogniser leaves the competition (deleted, disabled).
    void forget(UIGestureRecognizer* recognizer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GestureArena();
    bool handleMouse(QWidget* receiver, QMouseEvent* event);
    bool handleTouch(QWidget* receiver, QTouchEvent* event);
    bool handleWheel(QWidget* receiver, QWheelEvent* event);
    void beginSequence(QWidget* hitView, const QPointF& windowPoint);
    struct TouchUpdate {
        int id;
        QPointF windowPoint;
    };
    void deliver(const QList<TouchUpdate>& updates, int phase);
    [[nodiscard]] bool canRunTogether(UIGestureRecognizer* a, UIGestureRecognizer* b) const;
    void recognized(UIGestureRecognizer* recognizer);
    void failed(UIGestureRecognizer* recognizer);
    void settlePending(UIGestureRecognizer* recognizer);
    void sweep();
    void cancelTouchInView();
    [[nodiscard]] bool isDuplicate(QEvent* event, const QPointF& globalPoint);

    QHash<const QWidget*, QList<QPointer<UIGestureRecognizer>>> m_byView;
    QList<QPointer<UIGestureRecognizer>> m_session;
    QList<QPointer<UIGestureRecognizer>> m_sequence; // those that see the current touches
    QPointer<QWidget> m_hitView;
    QPointer<QWidget> m_redirect;
    bool m_touchCancelledInView = false;
    bool m_sending = false;
    bool m_mouseDown = false;
    int m_lastType = 0;
    quint64 m_lastTimestamp = 0;
    QPointF m_lastGlobal;
    QPointF m_lastWindowPoint;
};
