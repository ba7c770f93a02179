#pragma once

#include <QString>

#include <functional>

class IMClientDelegate;

// The persistent IM connection: login with a JSON login record, logout, and the app's run
// state. Outcomes arrive later through the delegate, on the link's thread. The link
// reconnects by itself after a drop and replays the last login record.
class IMClient {
public:
    IMClient();
    ~IMClient();
    IMClient(const IMClient&) = delete;
    IMClient& operator=(const IMClient&) = delete;

    // The delegate must outlive the client or be cleared first.
    void setDelegate(IMClientDelegate* delegate);
    // Receives every log line of the link, from any thread. Lines never hold secrets.
    static void setLogSink(std::function<void(const QString&)> sink);

    void login(const QString& record);
    void logout();
    void enterBackground();
    void enterForeground();
    void networkChange();
};
