#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

// The script bridge of the web container, published to pages as "rvBridge" over the web
// channel: a page calls rvBridge.callHandler(name, data, callback) and the callback gets the
// handler's answer. Calls are refused unless the page on screen is one the container trusts.
class RVWebJSBridge : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QVariant(const QVariant& data)>;
    explicit RVWebJSBridge(std::function<bool()> pageIsTrusted, QObject* parent = nullptr);

    void registerJavascriptMethod(const QString& name, Handler handler);
    Q_INVOKABLE QVariant callHandler(const QString& name, const QVariant& data);

    // The channel script every page gets, around the web channel's own script: it sets
    // window.rvBridge up when the page has the channel, and does nothing otherwise.
    [[nodiscard]] static QString pageScript(const QString& channelScript);
    inline static const QString kObjectName = QStringLiteral("rvBridge");

private:
    std::function<bool()> m_pageIsTrusted;
    std::map<QString, Handler> m_handlers;
};
