/*
 * Passes a page's navigations to the container's policy and turns a request for a new window into
 * a load of the page that asked. createWindow gives the engine a throwaway page whose first
 * navigation brings the address; that page loads it into its target if it is a web address,
 * refuses the navigation and deletes itself.
 */
#include "RVWebPage.h"

#include <QPointer>

namespace {

// Stands in for the new window just long enough to learn the address it was opened for.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QWebEngineProfile* profile, QWebEnginePage* target)
        : QWebEnginePage(profile, target), m_target(target) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (m_target && RVWebPage::isWebAddress(url)) {
            m_target->load(url);
        }
        // Deferred, because the engine is still inside a call on this object.
        deleteLater();
        return false;
    }

private:
    QPointer<QWebEnginePage> m_target;
};

} // namespace

RVWebPage::RVWebPage(QWebEngineProfile* profile, NavigationPolicy policy, QObject* parent)
    : QWebEnginePage(profile, parent), m_policy(std::move(policy)) {}

bool RVWebPage::isWebAddress(const QUrl& url, bool isMainFrame) {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return url.isValid() && !url.host().isEmpty();
    }
    // A frame may hold about:blank; the same address in the main frame is refused.
    return !isMainFrame && scheme == QLatin1String("about");
}

bool RVWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // An empty policy lets every navigation through.
    return !m_policy || m_policy(url, isMainFrame);
}

QWebEnginePage* RVWebPage::createWindow(WebWindowType) {
    return new NewWindowCatcher(profile(), this);
}
