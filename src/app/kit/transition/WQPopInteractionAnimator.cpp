/*
 * Fills in the base class's blocks so that a pan from the left edge pops the controller and its
 * travel becomes the progress.
 */
#include "WQPopInteractionAnimator.h"

#include "UINavigationController.h"

#include <QWidget>

WQPopInteractionAnimator::WQPopInteractionAnimator(UIViewController* viewController)
    : WQSwipeInteractionAnimator(viewController) {
    QPointer<UIViewController> controller(viewController);
    setBegin([controller](const Transition&) {
        if (controller && controller->navigationController()) {
            controller->navigationController()->popViewController(true);
        }
    });
    setAllowSwipe([this](QPointF location, QPointF velocity) {
        return velocity.x() > 0 && location.x() < m_horizontalOffset ? 1 : 0;
    });
    setProgress([controller](QPointF, QPointF translation, QPointF) {
        // A missing controller or zero width gives 0, which cancels; at width 400 the finger must
        // travel more than 100 to finish.
        const double width = controller ? controller->view()->width() : 0;
        return width > 0 ? translation.x() / width : 0.0;
    });
}
