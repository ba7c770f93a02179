/*
 * Puts the alert up from the main queue, so the checks for a living, free screen are made at that
 * moment and not at the call.
 */
#include "WQNoCameraAlert.h"

#include "Dispatch.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIViewController.h"

#include <QPointer>

void WQNoCameraAlert::present(UIViewController* screen) {
    QPointer<UIViewController> guard(screen);
    dispatch::mainAsync([guard] {
        // Two requests in a row therefore show one alert.
        if (!guard || guard->presentedViewController()) {
            return;
        }
        UIAlertController* alert =
            UIAlertController::alertControllerWithTitle(kTitle, QString(), UIAlertControllerStyle::Alert);
        alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Cancel));
        guard->presentViewController(alert, true);
    });
}
