#pragma once

// Waits for the first frame that paints a widget: an application-wide filter notes the first
// paint event that reaches the widget or anything inside it, and the wait ends when the event
// loop has finished that frame.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

class FirstPaint : public QObject {
public:
    // target is asked again at every paint: the widget may not exist yet when the wait starts.
    explicit FirstPaint(std::function<QWidget*()> target) : m_target(std::move(target)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstPaint() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Runs the event loop until the frame is painted; false after timeoutMs without it.
    bool wait(int timeoutMs = 20000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_painted) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    [[nodiscard]] bool painted() const { return m_painted; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            QWidget* target = m_target();
            auto* widget = static_cast<QWidget*>(watched);
            m_painted = target && (widget == target || target->isAncestorOf(widget));
        }
        return false;
    }

private:
    std::function<QWidget*()> m_target;
    bool m_painted = false;
};
