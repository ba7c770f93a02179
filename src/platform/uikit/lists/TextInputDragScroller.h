#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QMouseEvent;
class QWidget;
class UIScrollView;

// As on a phone, a drag that starts on a text field inside a scroll view scrolls it (a form with
// the keyboard up) instead of selecting the field's text; a press held still first stays the
// field's, so a drag after it selects. A press that moves less than a drag stays a tap on the
// field. One for the application, made by the first scroll view.
class TextInputDragScroller : public QObject {
    Q_OBJECT
public:
    static void install();

    // How long a press must stay still to be the field's.
    static constexpr double kHoldSeconds = 0.5;
    // As far as a scroll view lets a press move before it drags: a press that moves less is
    // still.
    static constexpr double kDragDistance = 8.0;

    // The text input that a press on the widget lands in: the widget, one it lies in (a caption
    // at a field's left), or the text area it is the viewport of; null outside any.
    [[nodiscard]] static QWidget* textInputAt(QWidget* widget);

protected:
    // Sees the presses, as the application's filter.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { Idle, Undecided, Selecting, Scrolling };

    // Sees the pressed field's moves and release after the application's filters (gesture
    // recognisers, the keyboard manager), so those still learn how the touch went.
    class FieldFilter : public QObject {
    public:
        explicit FieldFilter(TextInputDragScroller* owner) : m_owner(owner) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        TextInputDragScroller* m_owner;
    };

    TextInputDragScroller();
    void pressed(QWidget* receiver, const QMouseEvent* event);
    // Whether the event is kept from the field.
    bool moved(const QMouseEvent* event);
    bool released(const QMouseEvent* event);
    void follow(QWidget* input);
    void stopFollowing();

    FieldFilter m_fieldFilter;
    Phase m_phase = Phase::Idle;
    // The field pressed, and the viewport of a text area, which takes its presses.
    QPointer<QWidget> m_input;
    QPointer<QWidget> m_viewport;
    QPointer<UIScrollView> m_scroll;
    QPointF m_pressInWindow;
    QPointF m_pressGlobal;
    double m_pressedAt = 0;
};
