/*
 * Turns changes of the application's focus into a keyboard panel that slides in and out of a
 * window. The event filter notes why the focus moves, and focusChanged() then chooses between
 * showFor() and hide(). Showing, hiding and a new height while shown follow one path: the state
 * changes first, post() sends the will-notifications, and moveView() slides the panel and runs the
 * did-notifications at its end. An observer that asks frame() during a will-notification thus
 * already gets the end frame.
 */
#include "SoftKeyboard.h"

#include "NotificationCenter.h"
#include "SoftKeyboardView.h"
#include "UIKeyboard.h"
#include "UIView.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <utility>

// Made on first use and never deleted, so no static destructor touches it after the application
// has gone. The first call needs a living QApplication, because the constructor connects to qApp.
SoftKeyboard& SoftKeyboard::shared() {
    static SoftKeyboard* keyboard = new SoftKeyboard;
    return *keyboard;
}

SoftKeyboard::SoftKeyboard() {
    connect(qApp, &QApplication::focusChanged, this, &SoftKeyboard::focusChanged);
    qApp->installEventFilter(this);
    // A field that took focus before the keyboard existed still gets it.
    QWidget* focused = QApplication::focusWidget();
    if (isTextInput(focused)) {
        // Queued because the constructor runs while shared() is still initialising its static:
        // show() posts notifications, and an observer calling shared() would re-enter that
        // initialisation. The field may lose the focus or be deleted before the call runs, hence
        // the guard and the second look at the focus.
        QMetaObject::invokeMethod(
            this,
            [this, guard = QPointer<QWidget>(focused)] {
                if (guard && guard->hasFocus()) {
                    show(guard->window());
                }
            },
            Qt::QueuedConnection);
    }
}

bool SoftKeyboard::isTextInput(const QWidget* widget) {
    if (!widget || !widget->isEnabled()) {
        return false;
    }
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    // Widgets of other classes opt in through the property; left unset it is an invalid variant,
    // which reads as false.
    return qobject_cast<const QAbstractSpinBox*>(widget) || widget->property("acceptsSoftKeyboard").toBool();
}

namespace {
constexpr const char* kReturnKeyTypeProperty = "returnKeyType";
} // namespace

void SoftKeyboard::setReturnKeyType(QWidget* input, UIReturnKeyType type) {
    input->setProperty(kReturnKeyTypeProperty, int(type));
}

// An input without the property gives toInt() of an invalid variant, 0, so Default has to stay the
// enumerator with the value 0.
UIReturnKeyType SoftKeyboard::returnKeyType(const QWidget* input) {
    return input ? UIReturnKeyType(input->property(kReturnKeyTypeProperty).toInt())
                 : UIReturnKeyType::Default;
}

// Follows the proxies to the last one, as a proxy may have its own. A view without a proxy is its
// own editor, and null stays null.
QWidget* SoftKeyboard::editorFor(QWidget* view) {
    while (view && view->focusProxy()) {
        view = view->focusProxy();
    }
    return view;
}

bool SoftKeyboard::isDesktopDialog(const QWidget* window) {
    return window && window->isWindow() &&
           (qobject_cast<const QDialog*>(window) || window->windowType() == Qt::Dialog);
}

// Only observes: each path returns false, so the events still reach their widgets.
bool SoftKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        // Qt delivers the focus events before it emits focusChanged(), so the reason is in place
        // when that slot reads it.
        m_focusReason = static_cast<QFocusEvent*>(event)->reason();
        return false;
    }
    if (type == QEvent::Show && isDesktopDialog(static_cast<QWidget*>(watched))) {
        // A desktop chooser drawn by the desktop itself gives no widget the focus.
        hide();
        return false;
    }
    if (type != QEvent::MouseButtonPress || m_visible) {
        return false;
    }
    // A press goes on to the parents its widget leaves it to: the viewport of a text area is
    // the area's.
    QWidget* focused = QApplication::focusWidget();
    for (auto* w = static_cast<QWidget*>(watched); w && !w->isWindow(); w = w->parentWidget()) {
        if (editorFor(w) == focused) {
            showFor(focused);
            break;
        }
    }
    return false;
}

void SoftKeyboard::endEditing(QWidget* view) {
    QWidget* focused = QApplication::focusWidget();
    // Focus outside the view is left alone. Clearing it is enough to lower the keyboard, since
    // focusChanged() then finds no text input.
    if (focused && view && (focused == view || view->isAncestorOf(focused))) {
        focused->clearFocus();
    }
}

// Hidden means the same size just below the bottom edge. Without a window a 375 by 812 screen is
// assumed: at the default height the shown frame starts at y = 812 - 291 = 521, the hidden one at
// 812.
QRect SoftKeyboard::frameIn(const QWidget* window, bool shown) const {
    const int width = window ? window->width() : 375;
    const int bottom = window ? window->height() : 812;
    return shown ? QRect(0, bottom - m_height, width, m_height) : QRect(0, bottom, width, m_height);
}

SoftKeyboardView* SoftKeyboard::view() const {
    return m_view;
}

QRect SoftKeyboard::frame() const {
    return frameIn(m_window, m_visible);
}

void SoftKeyboard::showFor(QWidget* input) {
    if (!isTextInput(input) || !input->hasFocus() || isDesktopDialog(input->window())) {
        return;
    }
    // Comes before the pad is set, because show() may be what creates the panel. When the keyboard
    // is already up, show() returns early and the lines below still fit the panel to the newly
    // focused field.
    show(input->window());
    if (m_view) {
        m_view->setPad(SoftKeyboardView::padFor(input));
        m_view->setReturnKey(SoftKeyboardView::returnKeyFor(input));
    }
}

void SoftKeyboard::focusChanged(QWidget*, QWidget* now) {
    // Taken and reset ahead of the early returns, so that a reason is used for one focus change
    // and cannot colour a later one.
    const Qt::FocusReason reason = std::exchange(m_focusReason, Qt::OtherFocusReason);
    if (now && isDesktopDialog(now->window())) {
        hide();
        return;
    }
    // The window left or come back to: the focus it gives up or gets back is not a tap, and a
    // keyboard sliding now would move what the pointer is over.
    if (reason == Qt::ActiveWindowFocusReason) {
        return;
    }
    if (isTextInput(now)) {
        showFor(now);
        return;
    }
    // Focus that leaves a text input for nothing (or a non-text widget) takes the keyboard down.
    if (!isTextInput(QApplication::focusWidget())) {
        hide();
    }
}

void SoftKeyboard::show(QWidget* window) {
    if (m_visible && window == m_window) {
        // A screen presented since then lies above the panel.
        if (m_view) {
            m_view->raise();
        }
        return;
    }
    // A move between windows is a full hide in the old one and then a show in the new one. It has
    // to precede the change of m_window, from which hide() works out its frames.
    if (m_visible) {
        hide();
    }
    m_window = window;
    m_visible = true;
    const QRect begin = frameIn(window, false);
    const QRect end = frameIn(window, true);
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillShowNotification, begin, end);
    if (window) {
        // The panel is a child of the window it covers, so another window needs its own. The
        // pointer is also null when an earlier window took the panel with it.
        if (!m_view || m_view->parentWidget() != window) {
            delete m_view.data();
            m_view = new SoftKeyboardView(window);
        }
        m_view->setGeometry(begin);
        m_view->show();
        m_view->raise();
    }
    moveView(end, [this, begin, end] {
        post(UIKeyboardDidChangeFrameNotification, begin, end);
        post(UIKeyboardDidShowNotification, begin, end);
    });
}

void SoftKeyboard::hide() {
    if (!m_visible) {
        return;
    }
    const QRect begin = frameIn(m_window, true);
    const QRect end = frameIn(m_window, false);
    // Cleared ahead of the slide because moveView() hides the panel at the end only if this is
    // false.
    m_visible = false;
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillHideNotification, begin, end);
    moveView(end, [this, begin, end] {
        post(UIKeyboardDidChangeFrameNotification, begin, end);
        post(UIKeyboardDidHideNotification, begin, end);
    });
}

void SoftKeyboard::setHeight(int height) {
    if (height == m_height || height <= 0) {
        return;
    }
    // Read before m_height changes, to keep the old frame as the start. In a window 812 high,
    // going from 291 to 335 moves the top edge from 521 to 477. While the keyboard is hidden the
    // height is just stored for the next show.
    const QRect begin = frame();
    m_height = height;
    if (!m_visible) {
        return;
    }
    const QRect end = frame();
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillShowNotification, begin, end);
    moveView(end, [this, begin, end] {
        post(UIKeyboardDidChangeFrameNotification, begin, end);
        post(UIKeyboardDidShowNotification, begin, end);
    });
}

void SoftKeyboard::moveView(const QRect& to, std::function<void()> completion) {
    // A guarded pointer, since the window can be destroyed with its panel while the slide runs;
    // the completion still posts its notifications then.
    QPointer<QWidget> view(m_view.data());
    // A slide down that a new show overtook must not hide the panel at its end.
    auto done = [this, view, completion = std::move(completion)](bool) {
        if (view && !m_visible) {
            view->hide();
        }
        completion();
    };
    // With no panel to move, the completion runs at once, so each will-notification still gets its
    // did-notification.
    if (!view) {
        done(true);
        return;
    }
    view->raise();
    UIView::animate(
        kDuration, 0.0, UIViewAnimationCurve::EaseOut, [view, to] { UIView::setFrame(view, to); }, done);
}

// The duration posted is the one moveView() slides with, so a layout animated by it keeps time
// with the panel.
void SoftKeyboard::post(const QString& name, const QRect& begin, const QRect& end) {
    NotificationCenter::defaultCenter().post(name, {},
                                             {{UIKeyboardFrameBeginUserInfoKey, begin},
                                              {UIKeyboardFrameEndUserInfoKey, end},
                                              {UIKeyboardAnimationDurationUserInfoKey, kDuration},
                                              {UIKeyboardAnimationCurveUserInfoKey, kCurve}});
}
