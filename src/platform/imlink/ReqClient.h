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
    // readOnly: the interface changes nothing on the server, so the link may send it once more
    // on its next connection when the one it went out on ends before the reply.
    void requestWithId(int reqId, const QString& cmd, const QString& data, bool readOnly = false);
    void cancel(int reqId);
    void keepAlive();
};
