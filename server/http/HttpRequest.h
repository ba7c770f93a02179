#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

// One HTTP request as the server's routes see it: method, target, headers and (for routes
// that take a whole body) the body.
class HttpRequest {
public:
    enum class Method { Get, Post, Put, Delete, Head, Options, Other };
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // Parses a request head (request line and header lines, without the blank line); nullopt
    // when it is not a well-formed HTTP/1.x head, when a header value holds a control character,
    // when it has more than one Host, or when its Content-Length is not one plain decimal number
    // (lines that differ, a list, a sign, leading zeros): a proxy in front could frame such a
    // body, or name its target, otherwise than we do.
    static std::optional<HttpRequest> parseHead(const QByteArray& head);
    // Whether the first bytes of a head, as far as they came, can still begin a request line:
    // a method (a short token), a space, a target beginning with "/". What cannot (a TLS hello,
    // another protocol) is refused at once rather than waited on.
    static bool mayBegin(QByteArrayView start);
    static constexpr qsizetype kMaxMethodBytes = 16;
    // Whether a line of the head, as far as it came, ends in a line feed alone: a proxy in front
    // could end its lines elsewhere than we do, and a peer waiting for an answer to such a head
    // would wait for the head's time to run out.
    static bool hasBareLineFeed(QByteArrayView head);

    [[nodiscard]] Method method() const { return m_method; }
    [[nodiscard]] const QUrl& url() const { return m_url; }
    [[nodiscard]] QUrlQuery query() const { return QUrlQuery(m_url); }
    [[nodiscard]] const Headers& headers() const { return m_headers; }
    // The first header of the name (any case); empty when absent.
    [[nodiscard]] QByteArray value(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
    [[nodiscard]] const QByteArray& body() const { return m_body; }
    [[nodiscard]] bool isHttp10() const { return m_http10; }
    // The body's length by its Content-Length; 0 without one.
    [[nodiscard]] qint64 contentLength() const { return m_contentLength; }
    // Whether the connection stays open after the answer: HTTP/1.1 unless the request says
    // "Connection: close", HTTP/1.0 only when it says "Connection: keep-alive".
    [[nodiscard]] bool keepsAlive() const;
    // Why a WebSocket upgrade cannot be handed over as it stands (RFC 6455 4.2.1): not HTTP/1.1,
    // no Host, no "upgrade" in Connection, no Sec-WebSocket-Key of 16 bytes in base64, or no
    // Sec-WebSocket-Version; nullopt when it can (a version it does not speak is refused in the
    // hand-over, with the one it does).
    [[nodiscard]] std::optional<QString> upgradeFault() const;

    void setBody(QByteArray body) { m_body = std::move(body); }

private:
    Method m_method = Method::Other;
    QUrl m_url;
    Headers m_headers;
    QByteArray m_body;
    bool m_http10 = false;
    qint64 m_contentLength = 0;
};
