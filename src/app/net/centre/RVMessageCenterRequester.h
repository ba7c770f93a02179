#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <functional>

// The one way the message centre calls server interfaces: over the IM link's request client,
// or through a stand-in that tests install to hold, fail or inspect requests.
class RVMessageCenterRequester {
public:
    // (status 0 success / 3 failure, code, msg, data), always on the main thread.
    using Completion = std::function<void(int status, int code, const QString& msg, const QJsonValue& data)>;
    using Transport = std::function<void(const QString& interface, const QVariantMap& paramer, Completion)>;

    static void send(const QString& interface, const QVariantMap& paramer, Completion completion);
    // An empty transport restores the link.
    static void setTransport(Transport transport);
};
