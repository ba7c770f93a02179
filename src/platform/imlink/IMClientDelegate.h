#pragma once

#include <QString>

// Callbacks of the IM client, on the link's own thread.
class IMClientDelegate {
public:
    virtual ~IMClientDelegate() = default;
    // 0 logged in, 1 login timed out, 2 forced off, 3 logged out, 6 client too old, 7 logout failed.
    virtual void onNetStat(unsigned int state) { Q_UNUSED(state); }
    virtual void onMessage(const QString& text) { Q_UNUSED(text); }
    virtual void onOtherLogin(const QString& text) { Q_UNUSED(text); }
};
