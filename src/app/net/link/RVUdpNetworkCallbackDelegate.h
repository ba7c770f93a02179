#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// What the app tells the request client and hears from it. Every operation is optional.
class RVUdpNetworkCallbackDelegate {
public:
    virtual ~RVUdpNetworkCallbackDelegate() = default;
    // Common parameters added to every request (nullopt: none); they win over the caller's.
    virtual std::optional<QVariantMap> udpNetworkPreParamer() { return std::nullopt; }
    // One log line of the client; may come from any thread.
    virtual void udpNetworkOutputLog(const QString& line) { Q_UNUSED(line); }
    // The code text of every reply envelope whose code is not "0", on the main thread, before
    // the caller's handler is considered.
    virtual void udpNetworkCommonReqErrorCallback(const QString& code) { Q_UNUSED(code); }
};
