#pragma once

#include <QByteArrayView>

// Takes a request body piece by piece as it arrives, for routes whose bodies are too large to
// hold in memory. Destroyed without finish() when the peer leaves or the request times out:
// the destructor then undoes whatever the sink had started.
class BodySink {
public:
    virtual ~BodySink() = default;
    // False when the sink refuses the body; it has answered, and the connection is closed.
    virtual bool write(QByteArrayView piece) = 0;
    // The whole body is in: answer the request.
    virtual void finish() = 0;
};
