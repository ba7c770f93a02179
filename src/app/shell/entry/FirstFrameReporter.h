#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Tells once when the window has painted its first frame with the signed-in tab bar: the first
// paint that reaches the tab bar's view, reported on the next turn of the event loop, after the
// whole frame is done. For start-up measurements (lanxu --first-frame).
class FirstFrameReporter : public QObject {
public:
    FirstFrameReporter(QWidget* window, std::function<void()> painted);
    ~FirstFrameReporter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool isInTabBar(QWidget* widget) const;

    QPointer<QWidget> m_window;
    std::function<void()> m_painted;
    bool m_seen = false;
};
