#pragma once

class UIWindow;

// In a client process: tells the test, once each, that the link has signed in and the title of
// the first alert shown on the window.
class SignInReport {
public:
    explicit SignInReport(UIWindow* window) : m_window(window) {}
    // Tells what is new since the last turn.
    void turn();
    [[nodiscard]] bool signedIn() const { return m_signedIn; }
    [[nodiscard]] bool alerted() const { return m_alerted; }

private:
    UIWindow* m_window;
    bool m_signedIn = false;
    bool m_alerted = false;
};
