#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the web engine told where its view is on the screen. The engine learns its place when
// the view is resized or the window moves, not when a screen around it slides in or is lifted
// above the keyboard: a screen reader would then find the page where it was drawn before the
// move (a whole screen to the right after a push). Whenever a view around it moves, this hands
// the engine's view a resize to its own size, which makes the engine look again.
class WebViewPlacement : public QObject {
    Q_OBJECT
public:
    // Watches the views around `view` (the web engine's widget) up to its window.
    explicit WebViewPlacement(QWidget* view, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchAncestors();
    void tellEngine();

    QPointer<QWidget> m_view;
    bool m_queued = false;
};
