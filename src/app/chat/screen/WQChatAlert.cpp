/*
 * Turns a title and an ordered list of button texts with handlers into a modal alert over the
 * presenter; the text equal to kCancel gets the cancel style, and an empty handler makes a button
 * that runs nothing.
 */
#include "WQChatAlert.h"

#include "UIAlertAction.h"
#include "UIAlertController.h"

void WQChatAlert::show(UIViewController* presenter, const QString& title, const Actions& actions) {
    auto* alert =
        UIAlertController::alertControllerWithTitle(title, QString(), UIAlertControllerStyle::Alert);
    for (const auto& [text, handler] : actions) {
        const auto style = text == kCancel ? UIAlertActionStyle::Cancel : UIAlertActionStyle::Default;
        alert->addAction(UIAlertAction::actionWithTitle(text, style, [handler](UIAlertAction*) {
            if (handler) {
                handler();
            }
        }));
    }
    presenter->presentViewController(alert, true);
}
