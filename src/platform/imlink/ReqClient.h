#pragma once

#include <QString>

class ReqClientDelegate;

// Requests over the IM link. Each id is answered at most once: by the server's reply, by a
// failure, or by the link's own 20-second time-out. A cancelled id is never answered.
class ReqClient {
public:
    ReqClient();
    ~ReqClient();
    ReqClient(const ReqClient&) = delete;
    ReqClient& operator=(const ReqClient&) = delete;

    // The delegate must outlive the client or be cleared first.
    void setDelegate(ReqClientDelegate* delegate);
    void requestWithId(int reqId, const QString& cmd, const QString& data);
    void cancel(int reqId);
    void keepAlive();
};
