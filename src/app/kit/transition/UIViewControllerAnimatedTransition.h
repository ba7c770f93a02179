#pragma once

#include <memory>

class QWidget;
class UIViewController;
class WQInteractionController;

// Per-controller transition settings.
// A picture of the navigation controller's whole view, taken when the controller was covered
// by a push under the shared delegate or when it started to leave its parent.
[[nodiscard]] QWidget* wq_snapshot(UIViewController* controller);
void wq_setSnapshot(UIViewController* controller, QWidget* snapshot);
// Yes unless set.
[[nodiscard]] bool wq_allowPopInteractive(UIViewController* controller);
void wq_setAllowPopInteractive(UIViewController* controller, bool allow);
// No unless set.
[[nodiscard]] bool wq_allowCustomPopInteractive(UIViewController* controller);
void wq_setAllowCustomPopInteractive(UIViewController* controller, bool allow);
// The interaction driver kept for the controller.
[[nodiscard]] std::shared_ptr<WQInteractionController>
presentionInteractionController(UIViewController* controller);
void setPresentionInteractionController(UIViewController* controller,
                                        std::shared_ptr<WQInteractionController> interactionController);
