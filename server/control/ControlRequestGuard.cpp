#include "ControlRequestGuard.h"

#include "OriginCheck.h"

#include <QHostAddress>

namespace {

// The host part of a Host header value ("name", "name:port", "[v6]:port").
QString hostPart(const QByteArray& host) {
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        return close < 0 ? QString() : QString::fromLatin1(host.mid(1, close - 1));
    }
    const qsizetype colon = host.indexOf(':');
    return QString::fromLatin1(colon < 0 ? host : host.left(colon));
}

bool isLoopbackHost(const QByteArray& host) {
    const QString name = hostPart(host.trimmed()).toLower();
    if (name == QLatin1String("localhost")) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(name) && address.isLoopback();
}

bool isJson(const QByteArray& contentType) {
    const QByteArray type = contentType.split(';').first().trimmed();
    return type.compare("application/json", Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> controlRequestRefusal(const HttpRequest& request, quint16 ownPort) {
    if (!isLoopbackHost(request.value("host"))) {
        return QStringLiteral("the control API answers loopback hosts only");
    }
    if (isForeignOrigin(request, ownPort)) {
        return QStringLiteral("the control API does not answer other origins");
    }
    if (request.method() == HttpRequest::Method::Post && !isJson(request.value("content-type"))) {
        return QStringLiteral("control bodies must be application/json");
    }
    return std::nullopt;
}
