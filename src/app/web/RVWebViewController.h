#pragma once

#include "RVWebPageScreen.h"
#include "UIViewController.h"
#include "WQShareSheetView.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class RVWebJSBridge;
class RVWebProgressView;
class WebContent;

// The in-app web page: loads `url` once the web user agent is ready, shows the page's title and
// a progress line, hands telephone links to the dialler, loads new-window links in place, and
// covers a failed load with a retry placeholder, as it does when the web engine cannot be opened
// at all. Pages of the platform's own H5 origin (scheme, host and port) get the session cookie,
// which no page's script can read, the signed-in user agent and the script bridge, whose
// "rvWebJSMethodOfNavBack" closes the page; any other address gets none of them, not even in
// what it asks of the platform's origin. Main thread.
class RVWebViewController : public UIViewController, public RVWebPageScreen {
    Q_OBJECT
public:
    explicit RVWebViewController(QObject* parent = nullptr);
    ~RVWebViewController() override;

    [[nodiscard]] QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }
    [[nodiscard]] bool isShareEnable() const { return m_isShareEnable; }
    void setIsShareEnable(bool enable) override { m_isShareEnable = enable; }

    [[nodiscard]] QString getReqCookieValue() const;
    [[nodiscard]] QString getCookieValue() const;

    // The page once the view has loaded; null when the web engine could not be opened.
    [[nodiscard]] WebContent* webView() const { return m_webView.get(); }
    [[nodiscard]] RVWebProgressView* topProgressView() const { return m_topProgressView; }
    // The most recent navigation's address (sub-frames included): what a retry loads.
    [[nodiscard]] QUrl request() const { return m_request; }
    [[nodiscard]] int lastShareType() const { return m_lastShareType; }
    [[nodiscard]] bool finishedLoading() const { return m_finishedLoading; }
    [[nodiscard]] WQShareSheetView* shareSheetView() const { return m_shareSheetView; }

    void showShareSheetView();
    void didShareUrlWithShareType(int shareType);
    // Progress as the engine reports it, 0 to 1.
    void estimatedProgressChanged(double progress);

    static constexpr int kNetworkErrorPlaceholder = 6;
    inline static const QString kNavBackMethod = QStringLiteral("rvWebJSMethodOfNavBack");
    inline static const QString kCookieName = QStringLiteral("rv_tessel_login_sid");
    inline static const QString kFailureText = QStringLiteral("加载失败,点击重试");

    // Makes the container the screen "RVWebViewController" (the route's argument is the
    // address) and gives the user-agent helper the engine's own user agent.
    static void registerScreen();
    // The platform server's address is the H5 host.
    static void configureServer(const QUrl& baseUrl);

protected:
    void viewDidLoad() override;

private:
    void createUI();
    void createWebView();
    void startLoading(const QString& userAgent);
    void load(const QUrl& url);
    bool decidePolicy(const QUrl& url, bool isMainFrame);
    void applyTrust(const QUrl& url);
    void loadFailed(int errorCode);
    void showFailPlaceholder();
    QVariant navBack(const QVariant& data);

    QString m_url;
    bool m_isShareEnable = false;
    bool m_finishedLoading = false;
    int m_lastShareType = -1;
    quint64 m_progressResetTask = 0;
    QUrl m_request;
    QString m_plainUserAgent;
    QString m_signedInUserAgent;
    RVWebJSBridge* m_jsBridge = nullptr;
    std::unique_ptr<WebContent> m_webView; // its view is a child of the view
    RVWebProgressView* m_topProgressView = nullptr;
    QPointer<WQShareSheetView> m_shareSheetView;
};
