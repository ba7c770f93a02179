/*
 * Finds or makes the single state object of a controller and manages the picture it holds. The
 * state is a direct child of the controller, found by a fixed object name, and is destroyed with
 * it. The picture can be without a parent widget, so the state frees it itself.
 */
#include "AnimatedTransitionState.h"

#include "UIViewController.h"

namespace {
const QString kStateName = QStringLiteral("wq_animatedTransitionState");

void release(QWidget* snapshot) {
    if (snapshot) {
        snapshot->hide();
        snapshot->deleteLater();
    }
}
} // namespace

AnimatedTransitionState* AnimatedTransitionState::of(UIViewController* controller, bool create) {
    if (!controller) {
        return nullptr;
    }
    auto* state = controller->findChild<AnimatedTransitionState*>(kStateName, Qt::FindDirectChildrenOnly);
    if (!state && create) {
        state = new AnimatedTransitionState(controller);
        // Without the name the next lookup would miss this object and make a second one.
        state->setObjectName(kStateName);
    }
    return state;
}

AnimatedTransitionState::~AnimatedTransitionState() {
    release(m_snapshot);
}

void AnimatedTransitionState::setSnapshot(QWidget* snapshot) {
    // Storing the held picture again must not release it.
    if (snapshot == m_snapshot) {
        return;
    }
    release(m_snapshot);
    m_snapshot = snapshot;
}
