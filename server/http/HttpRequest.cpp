#include "HttpRequest.h"

namespace {

HttpRequest::Method methodOf(const QByteArray& text) {
    using Method = HttpRequest::Method;
    static const QList<QPair<QByteArray, Method>> kMethods{
        {"GET", Method::Get},       {"POST", Method::Post}, {"PUT", Method::Put},
        {"DELETE", Method::Delete}, {"HEAD", Method::Head}, {"OPTIONS", Method::Options}};
    for (const auto& [name, method] : kMethods) {
        if (text == name) {
            return method;
        }
    }
    return Method::Other;
}

bool isToken(const QByteArray& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<HttpRequest> HttpRequest::parseHead(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    QByteArray requestLine = lines.value(0);
    if (requestLine.endsWith('\r')) {
        requestLine.chop(1);
    }
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts.at(0)) || !parts.at(1).startsWith('/') ||
        (parts.at(2) != "HTTP/1.1" && parts.at(2) != "HTTP/1.0")) {
        return std::nullopt;
    }
    HttpRequest request;
    request.m_method = methodOf(parts.at(0));
    request.m_http10 = parts.at(2) == "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const qsizetype colon = line.indexOf(':');
        // Folded lines and names with spaces are refused, as a proxy in front may read them otherwise.
        if (colon <= 0 || !isToken(line.left(colon))) {
            return std::nullopt;
        }
        request.m_headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    QByteArray host = request.value("host");
    if (host.isEmpty() || host.contains('/') || host.contains('@') || host.contains('?') ||
        host.contains('#')) {
        host = "localhost";
    }
    request.m_url = QUrl::fromEncoded("http://" + host + parts.at(1), QUrl::StrictMode);
    if (!request.m_url.isValid()) {
        request.m_url = QUrl::fromEncoded("http://localhost" + parts.at(1), QUrl::StrictMode);
    }
    if (!request.m_url.isValid()) {
        return std::nullopt;
    }
    return request;
}

QByteArray HttpRequest::value(const QByteArray& name) const {
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
