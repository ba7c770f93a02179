#pragma once

#include <QWebEnginePage>

#include <functional>

// The web container's page: asks the container about every navigation (sub-frames included)
// and loads links that want a new window in itself, never in a new page.
class RVWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers whether the navigation may go on.
    using NavigationPolicy = std::function<bool(const QUrl& url, bool isMainFrame)>;
    RVWebPage(QWebEngineProfile* profile, NavigationPolicy policy, QObject* parent = nullptr);

    // What the container may show: http(s) pages only, so a link from outside never runs a
    // script address or shows a local file. A sub-frame may also be an empty document.
    [[nodiscard]] static bool isWebAddress(const QUrl& url, bool isMainFrame = true);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    NavigationPolicy m_policy;
};
