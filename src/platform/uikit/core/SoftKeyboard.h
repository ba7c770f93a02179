#pragma once

#include "UIKeyboard.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QWidget;
class SoftKeyboardView;

// The simulated soft keyboard. It comes up when a text input gains focus and goes down when
// no text input has focus, posting the keyboard notifications (will/did show, change frame,
// hide) with frames, duration and curve, and drawing a keyboard panel at the bottom of the
// window. Typing, on the real keyboard or on the panel's keys, goes to the focused widget.
// A field that gives the keyboard up (hide()) keeps the focus, so keys still reach it; a tap on
// it brings the keyboard back.
// On a desktop the window's activation moves the focus too: leaving the window and coming back
// to it leave the keyboard as it was, so the layout under the pointer stays still and a click
// lands on what was under it. A desktop dialog (a file chooser) is typed into on the desktop's
// keyboard: the panel is down while one is open.
class SoftKeyboard : public QObject {
    Q_OBJECT
public:
    static SoftKeyboard& shared();

    [[nodiscard]] bool isVisible() const { return m_visible; }
    // The keyboard's frame in window coordinates (below the window while hidden).
    [[nodiscard]] QRect frame() const;
    [[nodiscard]] int height() const { return m_height; }
    // A new height while shown (another keyboard, a suggestion bar) posts a change of frame.
    void setHeight(int height);
    [[nodiscard]] QWidget* window() const { return m_window; }
    // The panel with its keys while the keyboard has been shown in a window.
    [[nodiscard]] SoftKeyboardView* view() const;

    // Brings the keyboard up or down without a focus change.
    void show(QWidget* window);
    void hide();
    // Brings the keyboard up, with the pad it asks for, for the text input that has the focus.
    void showFor(QWidget* input);
    // Whether the widget takes text (and so brings the keyboard up when focused).
    [[nodiscard]] static bool isTextInput(const QWidget* widget);
    // Whether the window is one of the desktop's dialogs, which the panel never covers.
    [[nodiscard]] static bool isDesktopDialog(const QWidget* window);
    // The widget that takes the focus for the view: a view drawn over a hidden editor (the code
    // boxes) stands for that editor through its focus proxy.
    [[nodiscard]] static QWidget* editorFor(QWidget* view);
    // The kind of return key the input asks for; Default unless set.
    static void setReturnKeyType(QWidget* input, UIReturnKeyType type);
    [[nodiscard]] static UIReturnKeyType returnKeyType(const QWidget* input);
    // Ends editing in the view and its descendants (resigns the focused text input).
    static void endEditing(QWidget* view);

    static constexpr double kDuration = 0.25;
    static constexpr int kCurve = 7;
    static constexpr int kDefaultHeight = 291;

protected:
    // Sees the presses on the field that has the focus while the keyboard is down, why the focus
    // moves, and the desktop's dialogs as they open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SoftKeyboard();
    void focusChanged(QWidget* old, QWidget* now);
    void post(const QString& name, const QRect& begin, const QRect& end);
    // Slides the panel, then runs the completion (the did-notifications).
    void moveView(const QRect& to, std::function<void()> completion);
    [[nodiscard]] QRect frameIn(const QWidget* window, bool shown) const;

    QPointer<QWidget> m_window;
    QPointer<SoftKeyboardView> m_view;
    int m_height = kDefaultHeight;
    // Why the focus moved last, as its focus events said, for the focus change that follows.
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
    bool m_visible = false;
};
