#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// One request in flight: its id and the caller's completion.
struct RVUdpNetworkTask {
    // (status 0 success / 3 failure, code, message, data), always on the main thread.
    using Completion =
        std::function<void(unsigned int status, int code, const QString& msg, const QVariant& data)>;

    int reqGuid = 0;
    Completion completionHandler;
    unsigned int uid = 0; // the link's user when the request was made; 0 for nobody
};
