#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

// Presses, moves and releases as a finger does: every event goes to the widget first touched.
class Finger {
public:
    void press(QWidget* target, QPointF local) {
        m_target = target;
        send(QEvent::MouseButtonPress, local);
    }
    // A point in the coordinates of `space`.
    void moveTo(const QWidget* space, QPointF point) {
        send(QEvent::MouseMove, m_target->mapFrom(space, point));
    }
    void release(const QWidget* space, QPointF point) {
        send(QEvent::MouseButtonRelease, m_target->mapFrom(space, point));
    }
    void releaseHere() { send(QEvent::MouseButtonRelease, m_last); }

private:
    void send(QEvent::Type type, QPointF local) {
        m_last = local;
        QMouseEvent event(type, local, m_target->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_target, &event);
    }
    QWidget* m_target = nullptr;
    QPointF m_last;
};
