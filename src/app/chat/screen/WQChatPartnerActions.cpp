/*
 * Turns the partner's stored phone text into a number fit for dialling and offers it through two
 * actions. Both the direct call and the details alert ask phoneNumber() afresh each time, so a
 * number changed in between is picked up. An empty string is the single sign of no usable number:
 * the call then ends in a notice, and the alert goes without its call action.
 */
#include "WQChatPartnerActions.h"

#include "ChatConversation.h"

#include "RVContactItem.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIViewController.h"
#include "UIViewHUD.h"
#include "UrlOpener.h"
#include "WQNameUtility.h"

#include <QPointer>
#include <QRegularExpression>

namespace {
constexpr double kNoticeSeconds = 2.0;
} // namespace

WQChatPartnerActions::WQChatPartnerActions(UIViewController* screen, ChatConversation* conversation)
    : QObject(screen), m_screen(screen), m_conversation(conversation) {}

QString WQChatPartnerActions::phoneNumber() const {
    const auto& partner = m_conversation->chatUser();
    if (!partner) {
        return {};
    }
    static const QRegularExpression kSeparators(QStringLiteral("[\\s\\-()]"));
    // From the contact sync: only what a dialler can take goes into the link.
    static const QRegularExpression kDiallable(QStringLiteral("^\\+?[0-9]{3,20}$"));
    // Works on a copy, since remove() edits in place. "555-0100" becomes "5550100" and passes;
    // "555-0100 x2" becomes "5550100x2" and gives an empty string, because the letter fails the
    // whole match.
    const QString number = QString(partner->phone).remove(kSeparators);
    return kDiallable.match(number).hasMatch() ? number : QString();
}

void WQChatPartnerActions::call() {
    const QString number = phoneNumber();
    if (number.isEmpty()) {
        rv_showMessage(m_screen->view(), kNoPhoneText, kNoticeSeconds);
        return;
    }
    UrlOpener::shared().openURL(UrlOpener::telephoneURL(QStringLiteral("tel"), number));
}

void WQChatPartnerActions::showDetails() {
    const auto& partner = m_conversation->chatUser();
    const QString name = partner ? WQNameUtility::selectNameShow(partner.get()) : QString();
    const QString number = phoneNumber();
    const QString message = number.isEmpty() ? kNoPhoneText : QStringLiteral("电话：%1").arg(number);
    auto* alert = UIAlertController::alertControllerWithTitle(name, message, UIAlertControllerStyle::Alert);
    if (!number.isEmpty()) {
        // The guarded pointer makes a tap after this object is gone do nothing. call() checks the
        // number again instead of reusing the one in the alert.
        alert->addAction(UIAlertAction::actionWithTitle(kCallTitle, UIAlertActionStyle::Default,
                                                        [self = QPointer(this)](UIAlertAction*) {
                                                            if (self) {
                                                                self->call();
                                                            }
                                                        }));
    }
    alert->addAction(UIAlertAction::actionWithTitle(kCloseTitle, UIAlertActionStyle::Cancel, {}));
    m_screen->presentViewController(alert, true);
}
