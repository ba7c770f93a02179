#include "KeyboardManager.h"

#include "NotificationCenter.h"
#include "SoftKeyboard.h"
#include "UIKeyboard.h"
#include "UIView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {

// How far a touch may move and still be a tap.
constexpr double kTapSlop = 8.0;

// The screen-sized view under the window that holds the widget (the view that is lifted).
QWidget* screenViewOf(QWidget* widget) {
    QWidget* view = widget;
    while (view && view->parentWidget() && !view->parentWidget()->isWindow()) {
        view = view->parentWidget();
    }
    return view && view->parentWidget() ? view : nullptr;
}

// A view whose own keyboard tracking places its input bar is not lifted as well.
bool insideTrackingView(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(KeyboardManager::kTracksKeyboardProperty).toBool()) {
            return true;
        }
    }
    return false;
}

// As on the phone, a touch on a control is the control's: one tap acts (a button that wants
// the keyboard down takes the focus or ends editing itself), and the bar it sits on does not
// slide away under the finger before the touch ends.
bool isInsideButton(const QWidget* widget) {
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QAbstractButton*>(w)) {
            return true;
        }
    }
    return false;
}

} // namespace

KeyboardManager& KeyboardManager::shared() {
    static KeyboardManager* manager = new KeyboardManager;
    return *manager;
}

KeyboardManager::KeyboardManager() {
    qApp->installEventFilter(this);
    SoftKeyboard::shared();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(UIKeyboardWillShowNotification, this, [this](const Notification&) { adjust(); });
    center.addObserver(UIKeyboardWillHideNotification, this, [this](const Notification&) { restore(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (SoftKeyboard::isTextInput(now) && SoftKeyboard::shared().isVisible()) {
            adjust();
        }
    });
}

void KeyboardManager::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) {
        restore();
    }
}

void KeyboardManager::adjust() {
    QWidget* field = QApplication::focusWidget();
    if (!m_enabled || !SoftKeyboard::isTextInput(field) || insideTrackingView(field)) {
        return;
    }
    QWidget* view = screenViewOf(field);
    if (!view) {
        return;
    }
    if (m_lifted && m_lifted != view) {
        restore();
    }
    const QRect keyboard = SoftKeyboard::shared().frame();
    // Where the field would be with the screen in its resting place (it may be moving now).
    const int restingY = m_lifted == view ? m_restingY : view->y();
    const int fieldBottom = restingY + field->mapTo(view, QPoint(0, field->height())).y();
    const int lift = std::max(0, fieldBottom + m_distance - keyboard.top());
    m_restingY = restingY;
    m_lifted = view;
    m_liftedBy = lift;
    const QRect target(view->x(), restingY - lift, view->width(), view->height());
    UIView::animate(SoftKeyboard::kDuration, 0.0, UIViewAnimationCurve::EaseOut,
                    [view, target] { UIView::setFrame(view, target); });
}

void KeyboardManager::restore() {
    QPointer<QWidget> view = m_lifted;
    const int lift = m_liftedBy;
    m_lifted = nullptr;
    m_liftedBy = 0;
    if (!view || lift == 0) {
        return;
    }
    const QRect target(view->x(), m_restingY, view->width(), view->height());
    UIView::animate(SoftKeyboard::kDuration, 0.0, UIViewAnimationCurve::EaseOut,
                    [view, target] { UIView::setFrame(view, target); });
}

bool KeyboardManager::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        // A tap on a button leaves the field being edited as it is, as on the phone: taking the
        // focus on press would close the keyboard before the tap lands.
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && (button->focusPolicy() & Qt::ClickFocus)) {
            button->setFocusPolicy(Qt::FocusPolicy(button->focusPolicy() & ~Qt::ClickFocus));
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && m_editingToEnd) {
        // The touch acts first, on its target where the user saw it: a button raised above the
        // keyboard would otherwise move down under the finger and miss its tap.
        QMetaObject::invokeMethod(
            this,
            [field = std::exchange(m_editingToEnd, nullptr)] {
                if (field && field->hasFocus()) {
                    field->clearFocus();
                }
            },
            Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::MouseMove && m_editingToEnd) {
        // A touch that moves on is a drag (a form scrolls under it), not a tap outside the field.
        const QPointF moved = static_cast<QMouseEvent*>(event)->globalPosition() - m_lastPress.globalPosition;
        if (std::hypot(moved.x(), moved.y()) >= kTapSlop) {
            m_editingToEnd = nullptr;
        }
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || !m_resignOnTouchOutside || !watched->isWidgetType()) {
        return false;
    }
    // A press that its widget leaves goes on to the widget's parents as the same press; by then
    // the widget may have given the focus to a field of its own, which the press did not leave.
    const auto* press = static_cast<QMouseEvent*>(event);
    const Press seen{press->timestamp(), press->globalPosition()};
    if (seen == m_lastPress) {
        return false;
    }
    m_lastPress = seen;
    auto* target = static_cast<QWidget*>(watched);
    QWidget* focused = QApplication::focusWidget();
    // A desktop dialog is the desktop's: its fields end editing as the desktop's do.
    if (!SoftKeyboard::isTextInput(focused) || SoftKeyboard::isDesktopDialog(target->window()) ||
        SoftKeyboard::isTextInput(SoftKeyboard::editorFor(target)) ||
        target->objectName() == QStringLiteral("softKeyboard") || focused == target ||
        focused->isAncestorOf(target) || isInsideButton(target)) {
        return false;
    }
    m_editingToEnd = focused;
    return false;
}
