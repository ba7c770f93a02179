/*
 * Wraps a view made by the web engine's module, passes its load events on as signals and tells
 * screen readers where the focus is after a navigation. Each load start notes the focused element
 * and resets the retry count; a successful load, or a title that comes outside a load, then starts
 * the check. The check may repeat on a timer until the accessibility tree shows the new document.
 * m_toldUrl is the address the next check compares with.
 */
#include "WebContent.h"

#include "ProgramModule.h"
#include "WebContentWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QTimer>
#include <QWidget>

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
    // Must come before the view is made, as the choice of renderer cannot wait for it.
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

// The view reports to this object, so it goes here, while the members declared after it still
// exist.
WebContent::~WebContent() {
    blockSignals(true);
    m_view.reset();
}

void WebContent::webContentTitleChanged(const QString& title) {
    emit titleChanged(title);
    // A title that comes during a load is left to webContentLoadSucceeded(), which runs the same
    // check.
    if (!m_loading) {
        tellFocusAfterNavigation();
    }
}

void WebContent::webContentLoadStarted() {
    m_loading = true;
    m_focusTries = 0;
    // An id is kept, not the interface, which may be gone once the new document is in.
    m_focusBeforeLoad = 0;
    if (QWidget* view = widget()) {
        QAccessibleInterface* page = QAccessible::queryAccessibleInterface(view);
        if (QAccessibleInterface* inside = page ? page->focusChild() : nullptr) {
            m_focusBeforeLoad = QAccessible::uniqueId(inside);
        }
    }
    emit loadStarted();
}

void WebContent::webContentLoadSucceeded() {
    m_loading = false;
    emit loadSucceeded();
    tellFocusAfterNavigation();
}

void WebContent::webContentLoadFailed(int errorCode) {
    m_loading = false;
    emit loadFailed(errorCode);
}

void WebContent::webContentLoadStopped() {
    m_loading = false;
    emit loadStopped();
}

void WebContent::tellFocusAfterNavigation() {
    QWidget* view = widget();
    QWidget* focused = QApplication::focusWidget();
    const QUrl now = url();
    // With the focus outside the page there is nothing to tell. The address still counts as known,
    // so moving the focus in later is not taken for a navigation.
    if (!view || !focused || !(focused == view || view->isAncestorOf(focused))) {
        m_toldUrl = now;
        return;
    }
    // A reload of the same address ends here and is not told again.
    if (now == m_toldUrl) {
        return;
    }
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(view);
    QAccessibleInterface* inside = page ? page->focusChild() : nullptr;
    const bool lastTry = m_focusTries >= kFocusTries;
    // Looks again every 50 ms up to 40 times, about two seconds. m_focusRetryDue keeps one timer
    // pending even if title changes call in between. If nothing has the focus at the last try,
    // nothing is told and m_toldUrl stays.
    if (!inside || (!lastTry && (stillInTheDocumentBefore(inside, now) || documentNameToCome(inside)))) {
        if (!lastTry && !m_focusRetryDue) {
            ++m_focusTries;
            m_focusRetryDue = true;
            QTimer::singleShot(kFocusRetryMs, this, [this] {
                m_focusRetryDue = false;
                tellFocusAfterNavigation();
            });
        }
        return;
    }
    m_toldUrl = now;
    m_focusTries = 0;
    QAccessibleEvent event(inside, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

// Relies on m_toldUrl still being the previous address, so it must be asked before that is
// updated. Going from /a#one to /a#two stays in one document, where the same element may rightly
// keep the focus.
bool WebContent::stillInTheDocumentBefore(QAccessibleInterface* element, const QUrl& now) const {
    // The engine hands over its tree of a new document after the load has ended; until then the
    // focus it reports is what had it in the document before, which a reader must not hear again.
    const bool sameDocument = now.adjusted(QUrl::RemoveFragment) == m_toldUrl.adjusted(QUrl::RemoveFragment);
    return !sameDocument && m_focusBeforeLoad != 0 && QAccessible::uniqueId(element) == m_focusBeforeLoad;
}

// Applies only when the document itself has the focus and the view already knows a title; a page
// without one is not waited for.
bool WebContent::documentNameToCome(QAccessibleInterface* element) const {
    // The engine may hand over the new document before its title: a reader would hear a page
    // without a name.
    return element->role() == QAccessible::WebDocument && element->text(QAccessible::Name).isEmpty() &&
           !title().isEmpty();
}
