/*
 * Reads and writes a controller's transition settings through its AnimatedTransitionState. Setters
 * make the state when needed, while most getters only look for it and answer with a default when
 * there is none. With a null controller there is no state, so getters give their default and
 * setters do nothing.
 */
#include "UIViewControllerAnimatedTransition.h"

#include "AnimatedTransitionState.h"
#include "WQInteractionController.h"

QWidget* wq_snapshot(UIViewController* controller) {
    auto* state = AnimatedTransitionState::of(controller, false);
    return state ? state->snapshot() : nullptr;
}

void wq_setSnapshot(UIViewController* controller, QWidget* snapshot) {
    // Clearing the picture does not make a state just to hold nothing; on an existing state it
    // frees the old picture.
    if (auto* state = AnimatedTransitionState::of(controller, snapshot != nullptr)) {
        state->setSnapshot(snapshot);
    }
}

bool wq_allowPopInteractive(UIViewController* controller) {
    auto* state = AnimatedTransitionState::of(controller);
    // This getter makes the state when there is none, so it is null here only for a null
    // controller.
    if (!state) {
        return true;
    }
    if (!state->allowPopInteractive) {
        state->allowPopInteractive = true; // the first read stores the default
    }
    return *state->allowPopInteractive;
}

void wq_setAllowPopInteractive(UIViewController* controller, bool allow) {
    if (auto* state = AnimatedTransitionState::of(controller)) {
        state->allowPopInteractive = allow;
    }
}

bool wq_allowCustomPopInteractive(UIViewController* controller) {
    auto* state = AnimatedTransitionState::of(controller, false);
    return state && state->allowCustomPopInteractive;
}

void wq_setAllowCustomPopInteractive(UIViewController* controller, bool allow) {
    if (auto* state = AnimatedTransitionState::of(controller)) {
        state->allowCustomPopInteractive = allow;
    }
}

std::shared_ptr<WQInteractionController> presentionInteractionController(UIViewController* controller) {
    auto* state = AnimatedTransitionState::of(controller, false);
    // The caller gets a share of the driver, which stays alive for it even if the setter replaces
    // it meanwhile.
    return state ? state->interactionController : nullptr;
}

void setPresentionInteractionController(UIViewController* controller,
                                        std::shared_ptr<WQInteractionController> interactionController) {
    if (auto* state = AnimatedTransitionState::of(controller)) {
        state->interactionController = std::move(interactionController);
    }
}
