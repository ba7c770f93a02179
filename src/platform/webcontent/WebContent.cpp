#include "WebContent.h"

#include "ProgramModule.h"
#include "WebContentWindow.h"

#include <QCoreApplication>

namespace {

WebContentModule* engineModule(QString* error) {
    return program_module::open<WebContentModule>(WebContent::kModuleName, error);
}

} // namespace

std::unique_ptr<WebContent> WebContent::create(QWidget* parent, QString* error) {
    WebContentModule* module = engineModule(error);
    if (!module) {
        return nullptr;
    }
    if (WebContentWindow::pagesNeedSoftware()) {
        module->drawPagesInSoftware();
    }
    WebContentWindow::pageComing();
    return std::unique_ptr<WebContent>(new WebContent(*module, parent));
}

QString WebContent::engineUserAgent() {
    WebContentModule* module = engineModule(nullptr);
    return module ? module->defaultUserAgent() : QString();
}

void WebContent::prepareApplication() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void WebContent::prepareWindow(QWidget* window) {
    WebContentWindow::prepare(window);
}

WebContent::WebContent(WebContentModule& module, QWidget* parent)
    : m_module(module), m_view(module.createView(parent, this)) {}

WebContent::~WebContent() {
    blockSignals(true);
    m_view.reset();
}
