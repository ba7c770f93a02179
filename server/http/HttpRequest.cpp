/*
 * Turns the bytes of a request head into an HttpRequest and answers questions about its headers.
 * Two checks, mayBegin and hasBareLineFeed, work on a head that is still arriving; parseHead needs
 * it whole and builds method, headers, length and URL in turn, giving up at the first fault.
 * Parsing accepts lines that end in a line feed alone, so strict line ends depend on calling
 * hasBareLineFeed as well. The later queries search the stored header list without regard to case.
 */
#include "HttpRequest.h"

#include <algorithm>

namespace {

HttpRequest::Method methodOf(const QByteArray& text) {
    using Method = HttpRequest::Method;
    // Method names match by exact case, so "get" is a valid token but becomes Other.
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

bool isTokenChar(char c) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return plain || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QByteArray& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// Field values may hold tabs, never other control characters (a NUL, a bare CR).
bool isFieldValue(QByteArrayView text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character; the cast lets UTF-8 values pass.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

// One Content-Length value: decimal digits with no leading zero (a reader that took "010" as
// octal would frame another body), short enough for qint64.
std::optional<qint64> plainLength(QByteArrayView text) {
    // The largest 18-digit number is below the qint64 limit of 9223372036854775807, so the
    // conversion cannot overflow.
    constexpr qsizetype kMaxDigits = 18;
    if (text.isEmpty() || text.size() > kMaxDigits || (text.size() > 1 && text.front() == '0') ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return text.toLongLong();
}

// The comma-separated tokens of the named headers, trimmed.
QList<QByteArray> listValues(const HttpRequest::Headers& headers, QByteArrayView name) {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            // Repeated headers add to one list: "keep-alive, Upgrade" in one line gives the same
            // two items as two lines would.
            for (const QByteArray& item : value.split(',')) {
                values.append(item.trimmed());
            }
        }
    }
    return values;
}

bool hasToken(const QList<QByteArray>& values, QByteArrayView token) {
    return std::any_of(values.begin(), values.end(), [&](const QByteArray& value) {
        return value.compare(token, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

std::optional<HttpRequest> HttpRequest::parseHead(const QByteArray& head) {
    // The last line must come without its line end: a trailing "\r\n" would leave an empty line,
    // which has no colon and fails the whole head.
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
        if (colon <= 0 || !isToken(line.left(colon)) ||
            !isFieldValue(QByteArrayView(line).sliced(colon + 1))) {
            return std::nullopt;
        }
        // The value was checked before this trim, which would otherwise hide a stray control
        // character such as a second CR at its end.
        request.m_headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // A line repeating the same length is harmless; lengths that differ, or a list, are not.
    std::optional<qint64> length;
    for (const auto& [name, value] : request.m_headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) != 0) {
            continue;
        }
        const auto one = plainLength(value);
        if (!one || (length && *length != *one)) {
            return std::nullopt;
        }
        length = one;
    }
    // A missing length and a length of 0 look the same from here on; hasHeader tells them apart.
    request.m_contentLength = length.value_or(0);
    if (std::count_if(request.m_headers.begin(), request.m_headers.end(), [](const auto& header) {
            return header.first.compare("host", Qt::CaseInsensitive) == 0;
        }) > 1) {
        return std::nullopt;
    }
    QByteArray host = request.value("host");
    // These characters would move the point where the path begins: host "a/b" with target "/x"
    // would give the path "/b/x", and routes and guards go by that path. Only the URL gets the
    // substitute; the stored header keeps what the peer sent.
    if (host.isEmpty() || host.contains('/') || host.contains('@') || host.contains('?') ||
        host.contains('#')) {
        host = "localhost";
    }
    request.m_url = QUrl::fromEncoded("http://" + host + parts.at(1), QUrl::StrictMode);
    // A host the URL parser rejects does not fail the request; if the target is invalid even with
    // localhost, the head is refused.
    if (!request.m_url.isValid()) {
        request.m_url = QUrl::fromEncoded("http://localhost" + parts.at(1), QUrl::StrictMode);
    }
    if (!request.m_url.isValid()) {
        return std::nullopt;
    }
    return request;
}

bool HttpRequest::mayBegin(QByteArrayView start) {
    const qsizetype space = start.indexOf(' ');
    const QByteArrayView method = space < 0 ? start : start.first(space);
    if (method.size() > kMaxMethodBytes || !std::all_of(method.begin(), method.end(), isTokenChar)) {
        return false;
    }
    // "GET" and "GET " may still go on, "GET /" fits, "GET x" and a leading space do not. The size
    // test comes first, so the byte after the space is read only once it has come.
    return space < 0 || (space > 0 && (start.size() == space + 1 || start.at(space + 1) == '/'));
}

bool HttpRequest::hasBareLineFeed(QByteArrayView head) {
    for (qsizetype at = head.indexOf('\n'); at >= 0; at = head.indexOf('\n', at + 1)) {
        // A line feed at position 0 counts as bare, so the view must start where the head does,
        // not between a CR and its line feed.
        if (at == 0 || head.at(at - 1) != '\r') {
            return true;
        }
    }
    return false;
}

std::optional<QString> HttpRequest::upgradeFault() const {
    if (m_http10) {
        return QStringLiteral("a WebSocket upgrade needs HTTP/1.1");
    }
    if (value("host").isEmpty()) {
        return QStringLiteral("a WebSocket upgrade needs a Host");
    }
    if (!hasToken(listValues(m_headers, "connection"), "upgrade")) {
        return QStringLiteral("a WebSocket upgrade needs Connection: Upgrade");
    }
    constexpr qsizetype kKeyBytes = 16;
    // Without the abort option Qt skips invalid characters, and a malformed key could still decode
    // to 16 bytes.
    const auto key =
        QByteArray::fromBase64Encoding(value("sec-websocket-key"), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != kKeyBytes) {
        return QStringLiteral("a WebSocket upgrade needs a Sec-WebSocket-Key of 16 bytes in base64");
    }
    if (value("sec-websocket-version").isEmpty()) {
        return QStringLiteral("a WebSocket upgrade needs a Sec-WebSocket-Version");
    }
    return std::nullopt;
}

QByteArray HttpRequest::value(const QByteArray& name) const {
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool HttpRequest::keepsAlive() const {
    const QList<QByteArray> options = listValues(m_headers, "connection");
    // "close" wins when both options are given, in either HTTP version.
    if (hasToken(options, "close")) {
        return false;
    }
    return !m_http10 || hasToken(options, "keep-alive");
}

// Unlike value, this tells a header sent with an empty value from one that is absent.
bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
