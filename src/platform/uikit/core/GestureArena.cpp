/*
 * Feeds the application's mouse, touch and Ctrl+wheel input to gesture recognisers and settles
 * which of them may recognise. An event filter on the application turns input into touches in
 * window coordinates; a press collects the recognisers from the hit view up to its window into
 * m_sequence, and the later phases go to that list. requestState weighs each wish to recognise
 * against delegates, failure requirements and the rivals in m_session, which can outlast the
 * touch. A winner may cut the touch off from the view beneath it, and sweep returns finished
 * recognisers to Possible once their fingers are up.
 */
#include "GestureArena.h"

#include "GestureCancel.h"

#include "UIGestureRecognizerDelegate.h"
#include "UIHitTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {
// True only while cancelTouchInView sends its made-up release, so that a mouse handler can tell it
// from a real one.
bool g_cancellingTouchInView = false;
} // namespace

bool isCancellingTouchInView() {
    return g_cancellingTouchInView;
}

namespace {

// Unscoped, so that a phase converts to the int that deliver takes.
enum Phase { Began, Moved, Ended, Cancelled };
// The mouse acts as one finger with a fixed id, so press, moves and release update the same entry
// in a recogniser's m_touches.
constexpr int kMouseTouchId = -1;

// Recognisers on different views share one set of coordinates, the window's. Only the receiver's
// origin is mapped in whole pixels, so fractions survive: local (2.5, 3) in a view at (40, 10)
// becomes (42.5, 13).
QPointF toWindow(QWidget* receiver, const QPointF& local) {
    return QPointF(receiver->mapTo(receiver->window(), QPoint(0, 0))) + local;
}

bool isActive(UIGestureRecognizer::State state) {
    return state == UIGestureRecognizer::State::Began || state == UIGestureRecognizer::State::Changed;
}

// Possible is neither active nor terminal: it means still undecided.
bool isTerminal(UIGestureRecognizer::State state) {
    return state == UIGestureRecognizer::State::Ended || state == UIGestureRecognizer::State::Cancelled ||
           state == UIGestureRecognizer::State::Failed;
}

} // namespace

// Created on first use and never deleted, so it does not depend on the order of static
// destruction. The first call must come after the QApplication exists, because the constructor
// installs a filter on it.
GestureArena& GestureArena::shared() {
    static GestureArena* arena = new GestureArena;
    return *arena;
}

GestureArena::GestureArena() {
    qApp->installEventFilter(this);
}

void GestureArena::attach(QWidget* view, UIGestureRecognizer* recognizer) {
    auto& list = m_byView[view];
    if (!list.contains(recognizer)) {
        list.append(recognizer);
    }
}

// Also clears out recognisers that were deleted without detaching, and drops the view's key once
// its list is empty. Forgetting the recogniser takes it out of a touch in progress.
void GestureArena::detach(QWidget* view, UIGestureRecognizer* recognizer) {
    auto it = m_byView.find(view);
    if (it != m_byView.end()) {
        it->removeAll(QPointer<UIGestureRecognizer>(recognizer));
        it->removeAll(QPointer<UIGestureRecognizer>());
        if (it->isEmpty()) {
            m_byView.erase(it);
        }
    }
    forget(recognizer);
}

// Returns a separate list, so callers can walk it while recognisers are attached or detached.
QList<UIGestureRecognizer*> GestureArena::recognizers(const QWidget* view) const {
    QList<UIGestureRecognizer*> result;
    for (const auto& recognizer : m_byView.value(view)) {
        if (recognizer) {
            result.append(recognizer);
        }
    }
    return result;
}

void GestureArena::forget(UIGestureRecognizer* recognizer) {
    m_session.removeAll(QPointer<UIGestureRecognizer>(recognizer));
    m_sequence.removeAll(QPointer<UIGestureRecognizer>(recognizer));
}

bool GestureArena::isDuplicate(QEvent* event, const QPointF& globalPoint) {
    // An ignored event travels up the parent chain and passes this filter once per widget.
    const auto* input = static_cast<QInputEvent*>(event);
    if (int(event->type()) == m_lastType && input->timestamp() == m_lastTimestamp &&
        globalPoint == m_lastGlobal) {
        return true;
    }
    m_lastType = int(event->type());
    m_lastTimestamp = input->timestamp();
    m_lastGlobal = globalPoint;
    return false;
}

bool GestureArena::eventFilter(QObject* watched, QEvent* event) {
    // Events the arena sends itself must reach their view without being counted as new touches.
    if (m_sending || !watched->isWidgetType()) {
        return false;
    }
    auto* receiver = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return handleMouse(receiver, static_cast<QMouseEvent*>(event));
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(receiver, static_cast<QTouchEvent*>(event));
    case QEvent::Wheel:
        return handleWheel(receiver, static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

bool GestureArena::handleMouse(QWidget* receiver, QMouseEvent* event) {
    // Other buttons, and moves without the left button held, are no touches.
    if (event->button() != Qt::LeftButton && !(event->buttons() & Qt::LeftButton) &&
        event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    if (isDuplicate(event, event->globalPosition())) {
        return m_touchCancelledInView || m_redirect;
    }
    const QPointF windowPoint = toWindow(receiver, event->position());
    // The point before this event is kept, because a touch found to be lost is cancelled where it
    // was last seen, not where the new press lands.
    const QPointF previousPoint = std::exchange(m_lastWindowPoint, windowPoint);
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press) {
        if (m_mouseDown) {
            // A double click's second press comes as a press and a double click: the second is
            // part of the touch already begun.
            if (event->type() == QEvent::MouseButtonDblClick) {
                return false;
            }
            // The last press's release never came (its view or window went while pressed): that
            // touch is cancelled, and this press begins a new one.
            deliver({{kMouseTouchId, previousPoint}}, Cancelled);
        }
        m_mouseDown = true;
        m_touchCancelledInView = false;
        m_redirect = nullptr;
        QWidget* hit = receiver;
        // A custom hit test may pick a view other than the one Qt chose. That view then leads the
        // sequence and receives copies of the mouse events, while the originals are swallowed.
        if (UIHitTest::hasOverrides()) {
            QWidget* window = receiver->window();
            QWidget* custom = UIHitTest::hitTest(window, windowPoint.toPoint());
            if (custom && custom != receiver) {
                hit = custom;
                m_redirect = custom;
            }
        }
        // The sequence must be gathered before Began is delivered, since deliver reaches only its
        // members.
        beginSequence(hit, windowPoint);
        deliver({{kMouseTouchId, windowPoint}}, Began);
    } else if (event->type() == QEvent::MouseMove) {
        if (!m_mouseDown) {
            return false;
        }
        deliver({{kMouseTouchId, windowPoint}}, Moved);
    } else {
        if (!m_mouseDown) {
            return false;
        }
        // Cleared before Ended is delivered: a recogniser that recognises on the lift then finds
        // no touch to cancel, and the view still gets the real release.
        m_mouseDown = false;
        deliver({{kMouseTouchId, windowPoint}}, Ended);
    }
    if (m_redirect && !m_touchCancelledInView) {
        QPointer<QWidget> target = m_redirect;
        // The copy needs the position in the target's coordinates; the original's is relative to
        // the receiver.
        const QPointF local = QPointF(target->mapFrom(target->window(), windowPoint.toPoint()));
        QMouseEvent copy(event->type(), local, event->globalPosition(), event->button(), event->buttons(),
                         event->modifiers(), event->pointingDevice());
        m_sending = true;
        QApplication::sendEvent(target, &copy);
        m_sending = false;
        // The redirect lasts until the release has been forwarded, so the target sees the end of
        // its press.
        if (!m_mouseDown) {
            m_redirect = nullptr;
        }
        return true;
    }
    const bool swallow = m_touchCancelledInView && !press;
    if (!m_mouseDown) {
        m_redirect = nullptr;
    }
    return swallow;
}

bool GestureArena::handleTouch(QWidget* receiver, QTouchEvent* event) {
    const auto& points = event->points();
    if (points.isEmpty() || isDuplicate(event, points.first().globalPosition())) {
        return false;
    }
    // Only the first finger chooses the recognisers. Fingers that land later join the same
    // sequence, wherever they are.
    if (event->type() == QEvent::TouchBegin) {
        m_touchCancelledInView = false;
        beginSequence(receiver, toWindow(receiver, points.first().position()));
    }
    // With no recogniser interested the event is left to Qt, which by default turns an unhandled
    // touch into mouse events.
    if (m_sequence.isEmpty()) {
        return false;
    }
    // Fingers of one event move together: one call per phase, with all of them updated.
    QList<TouchUpdate> pressed;
    QList<TouchUpdate> moved;
    QList<TouchUpdate> released;
    for (const QEventPoint& point : points) {
        const TouchUpdate update{point.id(), toWindow(receiver, point.position())};
        switch (point.state()) {
        case QEventPoint::State::Pressed:
            pressed.append(update);
            break;
        case QEventPoint::State::Updated:
            moved.append(update);
            break;
        case QEventPoint::State::Released:
            released.append(update);
            break;
        // A finger that did not move has nothing to report.
        default:
            break;
        }
    }
    // New fingers count before the moves and lifted ones go last, so a recogniser sees the largest
    // number of fingers first.
    if (!pressed.isEmpty()) {
        deliver(pressed, Began);
    }
    if (!moved.isEmpty()) {
        deliver(moved, Moved);
    }
    if (!released.isEmpty()) {
        deliver(released, event->type() == QEvent::TouchCancel ? Cancelled : Ended);
    }
    // Accepting keeps the updates coming and stops Qt from making mouse events of the same touch.
    event->accept();
    return true;
}

bool GestureArena::handleWheel(QWidget* receiver, QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        return false;
    }
    // A standard wheel notch is 120 units. One notch up zooms by 1.1, two by 1.21, and one down by
    // about 0.91; a purely horizontal turn gives 0 and is passed on.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) {
        return false;
    }
    const QPointF windowPoint = toWindow(receiver, event->position());
    // The innermost view is asked first, and the first recogniser to accept the zoom consumes the
    // event.
    for (QWidget* view = receiver; view; view = view->parentWidget()) {
        for (UIGestureRecognizer* recognizer : recognizers(view)) {
            if (recognizer->isEnabled() && recognizer->wheelZoom(std::pow(1.1, steps), windowPoint)) {
                return true;
            }
        }
        if (view->isWindow()) {
            break;
        }
    }
    return false;
}

void GestureArena::beginSequence(QWidget* hitView, const QPointF& windowPoint) {
    m_hitView = hitView;
    // Only the sequence starts afresh. m_session keeps recognisers from an earlier touch that are
    // not settled yet.
    m_sequence.clear();
    // A button takes its own taps: tap recognisers above it do not see them (as on the phone).
    QWidget* control = nullptr;
    for (QWidget* view = hitView; view && !view->isWindow(); view = view->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(view)) {
            control = view;
            break;
        }
    }
    // The order of this walk decides ties: inner views come before outer ones, so when two rivals
    // would recognise on the same event, the inner one asks first and fails the other.
    for (QWidget* view = hitView; view; view = view->parentWidget()) {
        // Only discrete recognisers on the button's ancestors are left out. Those on the button
        // itself stay, and so do continuous ones above it, so a drag can still begin on a button.
        const bool aboveControl = control && view != control && view->isAncestorOf(control);
        for (UIGestureRecognizer* recognizer : recognizers(view)) {
            // One that already recognised waits only for another's failure: it takes no more touches.
            if (!recognizer->isEnabled() || recognizer->state() != UIGestureRecognizer::State::Possible ||
                recognizer->m_pendingState != UIGestureRecognizer::State::Possible ||
                (aboveControl && recognizer->isDiscrete())) {
                continue;
            }
            // A refusal here keeps the recogniser out of the whole touch, not just its first
            // event.
            if (recognizer->delegate() &&
                !recognizer->delegate()->gestureRecognizerShouldReceiveTouch(recognizer, windowPoint)) {
                continue;
            }
            m_sequence.append(recognizer);
            recognizer->m_touchedView = hitView;
            // It may still be in the session from an earlier touch, and must not be listed twice.
            if (!m_session.contains(recognizer)) {
                m_session.append(recognizer);
            }
        }
        if (view->isWindow()) {
            break;
        }
    }
}

void GestureArena::deliver(const QList<TouchUpdate>& updates, int phase) {
    // Handlers can change m_sequence or delete recognisers, so the loop walks a copy of guarded
    // pointers and checks them again after each call.
    const auto sequence = m_sequence;
    for (const auto& recognizer : sequence) {
        if (!recognizer) {
            continue;
        }
        // Touches are updated before the handler runs, so the centroid is current. On a lift the
        // finger is still among them during touchesEnded and is removed afterwards.
        for (const TouchUpdate& update : updates) {
            recognizer->m_touches.insert(update.id, update.windowPoint);
        }
        recognizer->m_lastCentroid = recognizer->centroid();
        // A finished recogniser hears nothing more, but its fingers are still tracked, because
        // sweep resets it only when the last one is up.
        if (!isTerminal(recognizer->state())) {
            switch (phase) {
            case Began:
                recognizer->touchesBegan();
                break;
            case Moved:
                recognizer->touchesMoved();
                break;
            case Ended:
                recognizer->touchesEnded();
                break;
            default:
                recognizer->touchesCancelled();
                break;
            }
        }
        // Lifted fingers leave every recogniser, also those that are already done.
        if (recognizer && (phase == Ended || phase == Cancelled)) {
            for (const TouchUpdate& update : updates) {
                recognizer->m_touches.remove(update.id);
            }
        }
    }
    // With two fingers down and one lifted, the sequence goes on until the other lifts too.
    if (phase == Ended || phase == Cancelled) {
        bool anyDown = false;
        for (const auto& recognizer : m_sequence) {
            anyDown = anyDown || (recognizer && !recognizer->m_touches.isEmpty());
        }
        if (!anyDown) {
            m_sequence.clear();
        }
    }
    sweep();
}

// The consent of either delegate is enough. Without a delegate on either side, two recognisers
// exclude each other.
bool GestureArena::canRunTogether(UIGestureRecognizer* a, UIGestureRecognizer* b) const {
    return (a->delegate() && a->delegate()->shouldRecognizeSimultaneously(a, b)) ||
           (b->delegate() && b->delegate()->shouldRecognizeSimultaneously(b, a));
}

// Possible may go to Began, Ended or Failed; Began and Changed may go to Changed, Ended or
// Cancelled. Other requests are ignored, so a finished recogniser cannot fire again before sweep
// resets it.
void GestureArena::requestState(UIGestureRecognizer* recognizer, UIGestureRecognizer::State state) {
    using State = UIGestureRecognizer::State;
    const State current = recognizer->m_state;
    const bool recognizing = current == State::Possible && (state == State::Began || state == State::Ended);
    if (state == State::Failed) {
        // The pending request is dropped first; then failed lets those that waited for this
        // failure try again.
        if (current == State::Possible) {
            recognizer->m_state = State::Failed;
            recognizer->m_pendingState = State::Possible;
            failed(recognizer);
        }
        return;
    }
    if (!recognizing) {
        if (isActive(current) &&
            (state == State::Changed || state == State::Ended || state == State::Cancelled)) {
            recognizer->m_state = state;
            recognizer->fire();
        }
        return;
    }
    // A veto counts as a failure and not as a mere refusal, so recognisers waiting for this one
    // are released.
    if (!recognizer->shouldBegin() ||
        (recognizer->delegate() && !recognizer->delegate()->gestureRecognizerShouldBegin(recognizer))) {
        requestState(recognizer, State::Failed);
        return;
    }
    // Take a single tap that requires a double tap to fail. While the double tap is undecided, the
    // single tap's Ended is stored as pending; if the double tap fails, it is requested again, and
    // if the double tap recognises, the single tap fails. A required recogniser outside the
    // session takes no part and is not waited for.
    for (const auto& required : recognizer->m_requiredToFail) {
        if (required && required->m_state == State::Possible && m_session.contains(required)) {
            recognizer->m_pendingState = state;
            return;
        }
        if (required && required != recognizer &&
            (isActive(required->m_state) || required->m_state == State::Ended) &&
            m_session.contains(required)) {
            requestState(recognizer, State::Failed);
            return;
        }
    }
    // Only a rival still in progress blocks here; one that has already ended does not.
    for (const auto& other : m_session) {
        if (other && other != recognizer && isActive(other->m_state) && !canRunTogether(recognizer, other)) {
            requestState(recognizer, State::Failed);
            return;
        }
    }
    recognizer->m_pendingState = State::Possible;
    // The new state is set before the rivals are failed, because their failure can release waiting
    // recognisers, which must see this one as running. The handlers fire last, once the rivals are
    // settled.
    recognizer->m_state = state;
    recognized(recognizer);
    recognizer->fire();
    // Reached only on recognition, not on each later Changed.
    if (recognizer->m_cancelsTouchesInView) {
        cancelTouchInView();
    }
}

void GestureArena::recognized(UIGestureRecognizer* recognizer) {
    const auto session = m_session;
    for (const auto& other : session) {
        if (!other || other == recognizer || other->m_state != UIGestureRecognizer::State::Possible) {
            continue;
        }
        // One that requires this recogniser to fail loses even where a delegate would let both
        // run.
        const bool waitsForIt = other->m_requiredToFail.contains(recognizer);
        if (waitsForIt || !canRunTogether(recognizer, other)) {
            requestState(other, UIGestureRecognizer::State::Failed);
        }
    }
}

// Only recognisers holding a pending request are woken. Each goes through all the checks again and
// may end up waiting for another requirement.
void GestureArena::failed(UIGestureRecognizer* recognizer) {
    const auto session = m_session;
    for (const auto& other : session) {
        if (other && other->m_pendingState != UIGestureRecognizer::State::Possible &&
            other->m_requiredToFail.contains(recognizer)) {
            settlePending(other);
        }
    }
}

void GestureArena::settlePending(UIGestureRecognizer* recognizer) {
    const UIGestureRecognizer::State pending = recognizer->m_pendingState;
    // Cleared before asking, because requestState stores a new pending state if it has to wait
    // again.
    recognizer->m_pendingState = UIGestureRecognizer::State::Possible;
    requestState(recognizer, pending);
    // The fingers may be long up when a wait ends, so no later lift would do this clean-up.
    sweep();
}

void GestureArena::cancelTouchInView() {
    // The view is cancelled once per touch. If it is gone while the button is held, the touch is
    // still marked, so the remaining mouse input is swallowed; with no button held there is
    // nothing to mark.
    if (m_touchCancelledInView || !m_hitView || !m_mouseDown) {
        m_touchCancelledInView = m_touchCancelledInView || m_mouseDown;
        return;
    }
    m_touchCancelledInView = true;
    // Mouse input has no cancel: a button hears the touch end far outside itself, so it resets
    // without firing; any other view hears it end where the finger is now, so a drag of its own
    // ends in place. Later moves and the real release are kept from it.
    QPointer<QWidget> view = m_hitView;
    bool onButton = false;
    for (QWidget* w = view; w && !w->isWindow(); w = w->parentWidget()) {
        onButton = onButton || qobject_cast<QAbstractButton*>(w);
    }
    const QPointF here = QPointF(view->mapFrom(view->window(), m_lastWindowPoint.toPoint()));
    const QPointF at = onButton ? QPointF(-100000.0, -100000.0) : here;
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // m_sending keeps the arena from taking this release as the end of the touch, which goes on
    // for the recognisers. Both flags cover just this synchronous call.
    m_sending = true;
    g_cancellingTouchInView = true;
    QApplication::sendEvent(view, &release);
    g_cancellingTouchInView = false;
    m_sending = false;
}

void GestureArena::sweep() {
    const auto session = m_session;
    for (const auto& recognizer : session) {
        if (!recognizer) {
            m_session.removeAll(recognizer);
            continue;
        }
        // While a finger is still down the recogniser stays finished, so it cannot recognise twice
        // in one touch.
        if (isTerminal(recognizer->m_state) && recognizer->m_touches.isEmpty()) {
            recognizer->m_state = UIGestureRecognizer::State::Possible;
            recognizer->m_pendingState = UIGestureRecognizer::State::Possible;
            recognizer->reset();
            m_session.removeAll(recognizer);
            m_sequence.removeAll(recognizer);
        } else if (recognizer->m_state == UIGestureRecognizer::State::Possible &&
                   recognizer->m_touches.isEmpty() &&
                   recognizer->m_pendingState == UIGestureRecognizer::State::Possible &&
                   !m_sequence.contains(recognizer) && !recognizer->m_waiting) {
            // Undecided, without fingers and with nothing to wait for, it leaves the session. A
            // pending state or m_waiting would have kept it, so that it can still block or yield
            // to others.
            recognizer->reset();
            m_session.removeAll(recognizer);
        }
    }
}

// Fires the recogniser as if touched at the centre of its view. States are set directly, so
// delegates, requirements and rivals are not consulted; one that is disabled, without a view or
// already in a touch is left alone.
void GestureArena::performWithoutTouch(UIGestureRecognizer* r) {
    using State = UIGestureRecognizer::State;
    if (!r->m_enabled || !r->m_view || r->m_state != State::Possible || !r->m_touches.isEmpty()) {
        return;
    }
    // A handler may delete the recogniser, so it is checked after each fire.
    QPointer<UIGestureRecognizer> guard(r);
    r->m_lastCentroid = QPointF(r->m_view->mapTo(r->m_view->window(), r->m_view->rect().center()));
    r->m_touchedView = r->m_view;
    // A discrete recogniser reports just Ended; a continuous one needs Began first, so that its
    // handlers see a whole gesture.
    const QList<State> states =
        r->isDiscrete() ? QList<State>{State::Ended} : QList<State>{State::Began, State::Ended};
    for (const State state : states) {
        r->m_state = state;
        r->fire();
        if (!guard) {
            return;
        }
    }
    r->m_state = State::Possible;
    r->m_touchedView = nullptr;
    r->reset();
}
