#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;

// Follows the soft keyboard for one view: each change of the keyboard's frame reaches the
// handler with the frame in the view's coordinates and whether the keyboard opens or closes,
// inside an animation of the keyboard's duration, so whatever the handler moves slides with the
// keyboard. A tracked bar (optional) is kept with its bottom on the keyboard's top, or at
// restingBottomInset above the view's bottom while the keyboard is down. The view is marked so
// the keyboard manager does not lift it as well.
class KeyboardTracker : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QRect& keyboardFrameInView, bool opening, bool closing)>;

    explicit KeyboardTracker(QWidget* view);
    ~KeyboardTracker() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setTrackedBar(QWidget* bar) { m_bar = bar; }
    [[nodiscard]] QWidget* trackedBar() const { return m_bar; }
    void setRestingBottomInset(int inset) { m_restingInset = inset; }
    [[nodiscard]] int restingBottomInset() const { return m_restingInset; }
    // The last keyboard frame seen, in the view's coordinates (empty while down).
    [[nodiscard]] QRect keyboardFrame() const { return m_keyboardFrame; }
    // Where the tracked bar's bottom belongs now, in the view's coordinates.
    [[nodiscard]] int barBottom() const;

private:
    void keyboardWillChange(const QRect& endInWindow);

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_bar;
    Handler m_handler;
    QRect m_keyboardFrame;
    int m_restingInset = 0;
};
