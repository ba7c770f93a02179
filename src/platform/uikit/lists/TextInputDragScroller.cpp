/*
 * Decides whether a left press on a text input belongs to the input or scrolls the view around it.
 * The application-wide filter sees the press and calls pressed(), which attaches m_fieldFilter to
 * the input; that filter feeds the following moves and the release to moved() and released(). The
 * phase starts at Undecided and turns to Selecting or Scrolling, and the release sets it back to
 * Idle. While scrolling, the events are kept from the input and passed to the scroll view instead.
 */
#include "TextInputDragScroller.h"

#include "Clock.h"
#include "SoftKeyboard.h"
#include "UIScrollView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>

#include <cmath>

namespace {

UIScrollView* scrollViewAround(QWidget* widget) {
    // The search ends at the window, which is itself still tested, so a scroll view in another
    // window is not found.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<UIScrollView*>(w)) {
            return scroll;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return nullptr;
}

} // namespace

TextInputDragScroller::TextInputDragScroller() : m_fieldFilter(this) {}

QWidget* TextInputDragScroller::textInputAt(QWidget* widget) {
    // A scroll view or window ends the search untested, so a press on the bare area of a form does
    // not count as one on an input further out.
    for (QWidget* w = widget; w && !w->isWindow() && !qobject_cast<UIScrollView*>(w); w = w->parentWidget()) {
        if (SoftKeyboard::isTextInput(w)) {
            return w;
        }
    }
    return nullptr;
}

void TextInputDragScroller::install() {
    // The static is set up on the first call, so further calls do not install a second filter. The
    // application object must exist by then.
    static TextInputDragScroller* scroller = [] {
        auto* made = new TextInputDragScroller;
        qApp->installEventFilter(made);
        return made;
    }();
    Q_UNUSED(scroller);
}

bool TextInputDragScroller::eventFilter(QObject* watched, QEvent* event) {
    // Only where the press landed: the parents that a press left by its widget goes on to are
    // not spontaneous.
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous() && watched->isWidgetType()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            pressed(static_cast<QWidget*>(watched), press);
        }
    }
    // The press itself is not held back, so the input still receives it.
    return false;
}

bool TextInputDragScroller::FieldFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        return m_owner->moved(static_cast<QMouseEvent*>(event));
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        return m_owner->released(static_cast<QMouseEvent*>(event));
    }
    return false;
}

void TextInputDragScroller::pressed(QWidget* receiver, const QMouseEvent* event) {
    // Clears what is left of an earlier press, such as one whose release did not arrive.
    stopFollowing();
    QWidget* input = textInputAt(receiver);
    UIScrollView* scroll = input ? scrollViewAround(input) : nullptr;
    if (!scroll) {
        return;
    }
    m_phase = Phase::Undecided;
    m_scroll = scroll;
    m_pressInWindow = event->scenePosition();
    m_pressGlobal = event->globalPosition();
    m_pressedAt = Clock::nowSeconds();
    follow(input);
}

bool TextInputDragScroller::moved(const QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || m_phase == Phase::Selecting) {
        return false;
    }
    if (m_phase == Phase::Scrolling) {
        if (m_scroll) {
            m_scroll->followPress(QEvent::MouseMove, event->scenePosition(), event->modifiers());
        }
        return true;
    }
    const QPointF delta = event->globalPosition() - m_pressGlobal;
    // Time is looked at only when a move arrives, so a long still press followed by one big jump
    // is also treated as held.
    const bool held = Clock::nowSeconds() - m_pressedAt >= kHoldSeconds;
    // A move of (3, 4) is 5 long and stays under the limit of 8: it is kept from the field during
    // the first half second, and after that makes the press a selection.
    if (std::hypot(delta.x(), delta.y()) < kDragDistance) {
        // Too little to tell yet: a tap's jitter selects nothing.
        if (held) {
            m_phase = Phase::Selecting;
        }
        return !held;
    }
    // An exact diagonal counts as vertical.
    const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
    if (held || !m_scroll || !m_scroll->scrollsAlong(sideways)) {
        m_phase = Phase::Selecting;
        return false;
    }
    // The field keeps its press as a tap's (a caret where it landed, no selection); the scroll
    // view follows the rest as if pressed itself.
    m_phase = Phase::Scrolling;
    // The press is replayed where it first landed, followed by the current move, so the distance
    // covered while undecided is not lost.
    m_scroll->followPress(QEvent::MouseButtonPress, m_pressInWindow, event->modifiers());
    m_scroll->followPress(QEvent::MouseMove, event->scenePosition(), event->modifiers());
    return true;
}

bool TextInputDragScroller::released(const QMouseEvent* event) {
    // Read before stopFollowing(), which sets the phase back to Idle.
    const bool scrolling = m_phase == Phase::Scrolling;
    if (scrolling && m_scroll) {
        m_scroll->followPress(QEvent::MouseButtonRelease, event->scenePosition(), event->modifiers());
    }
    stopFollowing();
    return scrolling;
}

void TextInputDragScroller::follow(QWidget* input) {
    m_input = input;
    input->installEventFilter(&m_fieldFilter);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(input)) {
        m_viewport = area->viewport();
        // A text area's mouse events arrive at its viewport, so watching the area alone would miss
        // them.
        m_viewport->installEventFilter(&m_fieldFilter);
    }
}

void TextInputDragScroller::stopFollowing() {
    // Both pointers turn null by themselves if the widgets are destroyed during the press.
    for (QWidget* watched : {m_input.data(), m_viewport.data()}) {
        if (watched) {
            watched->removeEventFilter(&m_fieldFilter);
        }
    }
    m_input = nullptr;
    m_viewport = nullptr;
    m_scroll = nullptr;
    m_phase = Phase::Idle;
}
