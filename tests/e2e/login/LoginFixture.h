#pragma once

#include "ShellFixture.h"

class CarrierAuthPageController;
class QWidget;
class RVAutoLoginController;
class RVLoginAccountController;

// The whole client signed out, against the in-process server, with the carrier SDK scripted.
class LoginFixture : public ShellFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    [[nodiscard]] RVAutoLoginController* autoLogin() const;
    [[nodiscard]] CarrierAuthPageController* carrierPage() const;
    // The phone login screen on top of whatever is presented.
    [[nodiscard]] RVLoginAccountController* phoneLogin() const;
    // Types the number and asks for an SMS code; waits until the countdown runs.
    bool requestSmsCode(RVLoginAccountController* screen, const QString& phone);
    // Types into the code view as a person would.
    static void typeCode(RVLoginAccountController* screen, const QString& code);
    QString issuedCode(const QString& phone);
    // Lets the screen's transitions end, as the time a person takes to read it would.
    static void settle();
    // The texts of the HUD on the view, empty when there is none.
    static QString hudText(QWidget* host);
};
