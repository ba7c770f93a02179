/*
 * Polls rather than listens: each turn looks at the parser state and the top presented controller,
 * and a flag for each finding keeps it from being said twice.
 */
#include "SignInReport.h"

#include "ClientProcess.h"
#include "RVMessageParserManager.h"
#include "UIAlertController.h"
#include "UIWindow.h"

void SignInReport::turn() {
    if (!m_signedIn && RVMessageParserManager::shared().parserState() == "1") {
        m_signedIn = true;
        ClientProcess::say(QStringLiteral("signed-in"));
    }
    auto* alert = qobject_cast<UIAlertController*>(m_window->topPresentedViewController());
    if (!m_alerted && alert) {
        m_alerted = true;
        ClientProcess::say(QStringLiteral("alert:") + alert->title());
    }
}
