#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// The app's hooks into the request layer. Called on the thread that starts a request.
class RVNetworkConfigDelegate {
public:
    virtual ~RVNetworkConfigDelegate() = default;
    // The arguments to send in place of a signed GET request's own; empty keeps them.
    virtual std::optional<QVariantMap>
    signatureVerificationWithOriginalArgument(const QVariantMap& argument) = 0;
    // Header fields set on every request.
    virtual QMap<QString, QString> requestHeaderFieldValueDictionary() = 0;
};
