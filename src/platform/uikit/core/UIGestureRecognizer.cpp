/*
 * Carries what the concrete recognisers share: the list of actions, the touches' centre and the
 * link to a view. A subclass asks for a new state through setState(), which passes the request to
 * the shared GestureArena rather than changing m_state itself. Disabling and resetToPossible()
 * write the state directly, then have the arena forget the recogniser. fire() hands the recogniser
 * to its actions, which read the state and location from it.
 */
#include "UIGestureRecognizer.h"

#include "GestureArena.h"

#include <QWidget>

UIGestureRecognizer::UIGestureRecognizer(Action action) {
    if (action) {
        m_actions.append(std::move(action));
    }
}

UIGestureRecognizer::~UIGestureRecognizer() {
    GestureArena::shared().forget(this);
    if (m_view) {
        GestureArena::shared().detach(m_view, this);
    }
}

void UIGestureRecognizer::addTarget(Action action) {
    if (action) {
        m_actions.append(std::move(action));
    }
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    if (!enabled) {
        // The actions run while the state still reads Cancelled and the touches are still there.
        // Only afterwards is everything cleared back to Possible, so a running gesture gets its
        // closing call.
        if (m_state == State::Began || m_state == State::Changed) {
            m_state = State::Cancelled;
            fire();
        }
        m_touches.clear();
        m_waiting = false;
        m_state = State::Possible;
        m_pendingState = State::Possible;
        reset();
        GestureArena::shared().forget(this);
    }
}

void UIGestureRecognizer::requireGestureRecognizerToFail(UIGestureRecognizer* other) {
    if (other && other != this && !m_requiredToFail.contains(other)) {
        m_requiredToFail.append(other);
    }
}

QPointF UIGestureRecognizer::centroid() const {
    if (m_touches.isEmpty()) {
        return m_lastCentroid;
    }
    QPointF sum;
    // Touches at (10, 20) and (30, 40) give (20, 30). With no touch left, the stored last centre
    // answers instead, which also avoids dividing by zero.
    for (const QPointF& point : m_touches) {
        sum += point;
    }
    return sum / double(m_touches.size());
}

QPointF UIGestureRecognizer::mapFromWindow(const QPointF& windowPoint, const QWidget* view) const {
    const QWidget* target = view ? view : m_view.data();
    if (!target) {
        return windowPoint;
    }
    // With the view's corner at (20, 100) in its window, the window point (50, 130) becomes (30,
    // 30).
    const QPoint origin = target->mapTo(target->window(), QPoint(0, 0));
    return windowPoint - QPointF(origin);
}

QPointF UIGestureRecognizer::locationInView(const QWidget* view) const {
    return mapFromWindow(centroid(), view);
}

void UIGestureRecognizer::resetToPossible() {
    m_state = State::Possible;
    m_pendingState = State::Possible;
    m_waiting = false;
    reset();
    GestureArena::shared().forget(this);
}

void UIGestureRecognizer::touchesCancelled() {
    if (m_state == State::Began || m_state == State::Changed) {
        setState(State::Cancelled);
    } else {
        setState(State::Failed);
    }
}

void UIGestureRecognizer::setState(State state) {
    GestureArena::shared().requestState(this, state);
}

void UIGestureRecognizer::fire() {
    QPointer<UIGestureRecognizer> guard(this);
    // The loop runs over a copy, so an action may call addTarget(); the new target is first called
    // next time. The guard ends the loop if an action deletes the recogniser.
    const auto actions = m_actions;
    for (const auto& action : actions) {
        if (!guard) {
            return;
        }
        action(this);
    }
}

void addGestureRecognizer(QWidget* view, UIGestureRecognizer* recognizer) {
    if (!view || !recognizer) {
        return;
    }
    if (recognizer->m_view && recognizer->m_view != view) {
        GestureArena::shared().detach(recognizer->m_view, recognizer);
    }
    recognizer->m_view = view;
    recognizer->setParent(view);
    if (recognizer->needsMultiTouch()) {
        view->setAttribute(Qt::WA_AcceptTouchEvents);
    }
    GestureArena::shared().attach(view, recognizer);
}

void removeGestureRecognizer(QWidget* view, UIGestureRecognizer* recognizer) {
    if (!view || !recognizer || recognizer->view() != view) {
        return;
    }
    GestureArena::shared().detach(view, recognizer);
    recognizer->m_view = nullptr;
    // Deletion waits for the event loop, so a recogniser can be removed from within its own
    // action. The cleared m_view keeps the destructor from detaching it again.
    recognizer->deleteLater();
}

QList<UIGestureRecognizer*> gestureRecognizers(const QWidget* view) {
    return GestureArena::shared().recognizers(view);
}
