#include "RVVerificationCodeMessage.h"

#include "DesktopNotifications.h"
#include "UIViewHUD.h"

void RVVerificationCodeMessage::show(QWidget* view, const QString& code, double duration) {
    rv_showMessage(view, code, duration);
    DesktopNotifications::shared().show(kTitle, kBodyFormat.arg(code), {},
                                        DesktopNotifications::Lifetime::UntilDismissed);
}
