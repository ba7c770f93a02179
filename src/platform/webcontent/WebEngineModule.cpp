// The module lanxu_webengine: web pages on Qt WebEngine, handed to the program through
// WebContentModule.
#include "ProgramModule.h"
#include "WebContentModule.h"
#include "WebEngineContentView.h"

#include <QFile>
#include <QQuickWindow>
#include <QWebEngineProfile>

namespace {

class WebEngineModule final : public WebContentModule {
public:
    std::unique_ptr<WebContentView> createView(QWidget* parent, WebContentEvents* events) override {
        return std::make_unique<WebEngineContentView>(parent, events);
    }
    QString defaultUserAgent() override { return QWebEngineProfile::defaultProfile()->httpUserAgent(); }
    // Reads the script from the resources Qt WebChannel brings along; an empty string means it
    // could not be opened.
    QString channelScript() override {
        QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return channel.open(QIODevice::ReadOnly) ? QString::fromUtf8(channel.readAll()) : QString();
    }
    // Has to come before the first QQuickWindow is made, since Qt Quick settles its graphics API
    // then.
    void drawPagesInSoftware() override { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
};

} // namespace

// One object serves the whole program, made at the first call.
LANXU_MODULE_ENTRY {
    static WebEngineModule module;
    return static_cast<WebContentModule*>(&module);
}
