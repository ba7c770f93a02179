#include "WebEnginePage.h"

#include <QPointer>

namespace {

// Stands in for the new window just long enough to learn the address it was opened for.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, QWebEnginePage* target)
        : QWebEnginePage(profile, target), m_target(target) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (m_target && isWebAddress(url)) {
            m_target->load(url);
        }
        deleteLater();
        return false;
    }

private:
    QPointer<QWebEnginePage> m_target;
};

} // namespace

WebEnginePage::WebEnginePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool WebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    return !m_policy || m_policy(url, isMainFrame);
}

QWebEnginePage* WebEnginePage::createWindow(WebWindowType) {
    return new NewWindowCatcher(profile(), this);
}
