#pragma once

#include <QString>

// Replies of the request client, on the link's own thread. Transport code 0 carries the
// server's reply text, 1 a parameter error, 2 a failure or time-out. At most one per id.
class ReqClientDelegate {
public:
    virtual ~ReqClientDelegate() = default;
    virtual void onResponce(unsigned int reqId, unsigned int code, const QString& data) = 0;
};
