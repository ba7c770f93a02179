#pragma once

#include <QString>

class QWidget;

// A verification code that the server hands back to the screen that asked for it, in place of the
// text message a phone would get: shown over the view as a message HUD for the duration, and as a
// desktop notification that stays until the user closes it, so that the code can still be read
// and typed after the HUD has gone.
class RVVerificationCodeMessage {
public:
    static void show(QWidget* view, const QString& code, double duration);

    inline static const QString kTitle = QStringLiteral("短信验证码");
    // The notification's text, with the code for %1.
    inline static const QString kBodyFormat = QStringLiteral("您的验证码是%1");
};
