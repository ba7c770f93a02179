#pragma once

struct MessagingAppResp;

// Receives what the messaging app sends back to this app.
class MessagingAppDelegate {
public:
    virtual ~MessagingAppDelegate() = default;
    virtual void onResp(const MessagingAppResp& resp) = 0;
    virtual void onReq() {}
};
