#pragma once

#include <QString>

// What the IM connection reports to the app. Threads: imClientDidOk and imClientDidLoginOut run
// on the main thread; log lines and the time-out come on the link's thread. Pushed texts go to
// the RVPushedTextReceiver instead.
class RVIMClientCallbackDelegate {
public:
    virtual ~RVIMClientCallbackDelegate() = default;
    virtual void imClientDidOutputLog(const QString& line) { Q_UNUSED(line); }
    virtual void imClientDidLoginOut() {}
    virtual void imClientDidTimeout() {}
    virtual void imClientDidOk() {}
};
