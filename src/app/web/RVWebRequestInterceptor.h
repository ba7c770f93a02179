#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

// Gives requests to the platform's own pages the signed-in user agent and every other request
// the engine's plain one, so no other site learns the session the user agent carries.
class RVWebRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    RVWebRequestInterceptor(std::function<bool(const QUrl&)> isPlatformPage, QString plainUserAgent,
                            QObject* parent = nullptr);
    void setSignedInUserAgent(const QString& userAgent) { m_signedInUserAgent = userAgent; }
    [[nodiscard]] QString signedInUserAgent() const { return m_signedInUserAgent; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    std::function<bool(const QUrl&)> m_isPlatformPage;
    QString m_plainUserAgent;
    QString m_signedInUserAgent;
};
