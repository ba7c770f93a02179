/*
 * Builds shared actions and reports every setEnabled call to the one installed observer, even when
 * the value is unchanged, so a shown button can follow.
 */
#include "UIAlertAction.h"

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(const QString& title, UIAlertActionStyle style,
                                                              Handler handler) {
    auto action = std::make_shared<UIAlertAction>();
    action->m_title = title;
    action->m_style = style;
    action->m_handler = std::move(handler);
    return action;
}

void UIAlertAction::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (m_enabledObserver) {
        m_enabledObserver(enabled);
    }
}
