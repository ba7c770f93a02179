/*
 * Lets the script of a page call named C++ handlers over a QWebChannel. The page script wraps the
 * published bridge object as window.rvBridge; a call there reaches callHandler, which checks the
 * page, looks up the name and runs the handler. The channel carries the returned value back to the
 * script's callback, and a refused or unknown call answers with an empty value.
 */
#include "RVWebJSBridge.h"

#include "Log.h"

RVWebJSBridge::RVWebJSBridge(std::function<bool()> pageIsTrusted, QObject* parent)
    : QObject(parent), m_pageIsTrusted(std::move(pageIsTrusted)) {}

void RVWebJSBridge::registerJavascriptMethod(const QString& name, Handler handler) {
    // Registering a name again replaces its handler.
    m_handlers[name] = std::move(handler);
}

QVariant RVWebJSBridge::callHandler(const QString& name, const QVariant& data) {
    // Asked on each call, because the view may have moved to another page since the last one; with
    // no check function, each call is refused.
    if (!m_pageIsTrusted || !m_pageIsTrusted()) {
        logWarning(QStringLiteral("web bridge call %1 refused: the page is not the platform's").arg(name));
        return {};
    }
    const auto found = m_handlers.find(name);
    if (found == m_handlers.end()) {
        logWarning(QStringLiteral("web bridge call %1 has no handler").arg(name));
        return {};
    }
    return found->second(data);
}

QString RVWebJSBridge::pageScript(const QString& channelScript) {
    // The arg call belongs to the last literal alone, so percent signs in the channel script stay
    // untouched. The channel connects asynchronously, so a page has to wait for rvBridgeReady
    // before it uses window.rvBridge.
    return QStringLiteral("(function () {\n"
                          "if (typeof qt === 'undefined' || !qt.webChannelTransport) { return; }\n") +
           channelScript +
           QStringLiteral(
               "\nnew QWebChannel(qt.webChannelTransport, function (channel) {\n"
               "  var bridge = channel.objects.%1;\n"
               "  window.rvBridge = { callHandler: function (name, data, callback) {\n"
               "    bridge.callHandler(name, data === undefined ? null : data, function (answer) {\n"
               "      if (callback) { callback(answer); } }); } };\n"
               "  document.dispatchEvent(new Event('rvBridgeReady'));\n"
               "});\n"
               "})();")
               .arg(kObjectName);
}
