/*
 * Keeps a bar in a view above the soft keyboard. A frame-change notice gives the keyboard's end
 * frame, which is converted to the view's coordinates and stored; the bar then animates to the
 * bottom edge computed from it, and the handler runs in the same animation block. Meanwhile a
 * property on the view stops KeyboardManager from lifting the screen for its fields.
 */
#include "KeyboardTracker.h"

#include "KeyboardManager.h"
#include "NotificationCenter.h"
#include "SoftKeyboard.h"
#include "UIKeyboard.h"
#include "UIView.h"

#include <QWidget>

KeyboardTracker::KeyboardTracker(QWidget* view) : QObject(view), m_view(view) {
    view->setProperty(KeyboardManager::kTracksKeyboardProperty, true);
    NotificationCenter::defaultCenter().addObserver(
        UIKeyboardWillChangeFrameNotification, this, [this](const Notification& notification) {
            keyboardWillChange(notification.userInfo.value(UIKeyboardFrameEndUserInfoKey).toRect());
        });
}

KeyboardTracker::~KeyboardTracker() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_view) {
        // An invalid QVariant removes the dynamic property, so KeyboardManager may lift the screen
        // for this view's fields again.
        m_view->setProperty(KeyboardManager::kTracksKeyboardProperty, QVariant());
    }
}

int KeyboardTracker::barBottom() const {
    if (!m_view) {
        return 0;
    }
    const int resting = m_view->height() - m_restingInset;
    // With height 800 and inset 34 the bar rests at 766; a keyboard top at 500 raises it to 500,
    // while one at 780 leaves it at 766.
    return m_keyboardFrame.isEmpty() ? resting : std::min(resting, m_keyboardFrame.top());
}

void KeyboardTracker::keyboardWillChange(const QRect& endInWindow) {
    QWidget* keyboardWindow = SoftKeyboard::shared().window();
    if (!m_view || !m_view->isVisible() || (keyboardWindow && keyboardWindow != m_view->window())) {
        return;
    }
    QWidget* window = m_view->window();
    // A keyboard that ends at or below the window's bottom edge counts as closing.
    const bool opening = endInWindow.top() < window->height();
    const bool closing = !opening;
    const QRect inView(m_view->mapFrom(window, endInWindow.topLeft()), endInWindow.size());
    // Stored before the animation because barBottom() reads it there; an empty frame sends the bar
    // back to rest.
    m_keyboardFrame = opening ? inView : QRect();
    UIView::animate(SoftKeyboard::kDuration, 0.0, UIViewAnimationCurve::EaseOut, [&] {
        if (m_bar) {
            const QRect frame = m_bar->geometry();
            UIView::setFrame(m_bar,
                             QRect(frame.x(), barBottom() - frame.height(), frame.width(), frame.height()));
        }
        if (m_handler) {
            m_handler(inView, opening, closing);
        }
    });
}
