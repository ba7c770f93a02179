/*
 * Runs a web page screen from set-up to sharing. viewDidLoad builds the web view, the bridge and
 * the progress line, then waits for the user agent; startLoading sets the cookie and user agents
 * and calls load, which checks the address and applies trust before the engine gets it. Later
 * navigations come back through decidePolicy, which applies trust again for the main frame.
 * m_request is what a retry loads, while copying and sharing a link use m_url, the address the
 * screen was given.
 */
#include "RVWebViewController.h"

#include "ConstraintMaker.h"
#include "Dispatch.h"
#include "ImageAssets.h"
#include "Log.h"
#include "RVAccountManager.h"
#include "RVInterfaceConfig.h"
#include "RVLoginHelper.h"
#include "RVScreenRegistry.h"
#include "RVShareManager.h"
#include "RVTelephoneLinkHandler.h"
#include "RVWebJSBridge.h"
#include "RVWebProgressView.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIViewPlaceholder.h"
#include "UrlOpener.h"
#include "WQShareSheetView.h"
#include "WebContent.h"
#include "WebViewPlacement.h"

namespace {

// Shown before the engine has reported anything; reports up to this value are ignored.
constexpr double kStartProgress = 0.1;
constexpr double kProgressResetDelay = 0.1;
constexpr double kHudSeconds = 1.2;
// The engine's code for a load that was cancelled (by a new navigation or a refused one).
constexpr int kAbortedLoad = -3;

// Empty when there is no account, which makes startLoading skip the cookie.
QString sessionId() {
    const auto account = RVAccountManager::currentAccount();
    return account ? account->sessionId : QString();
}

bool isPlatformPage(const QUrl& url) {
    return RVInterfaceConfig::shared().isPlatformPage(url);
}

} // namespace

RVWebViewController::RVWebViewController(QObject* parent) : UIViewController(parent) {}

RVWebViewController::~RVWebViewController() {
    // The sheet's actions capture this controller, so the sheet must not outlive it. The pointer
    // is null if the sheet has already gone, and deleting null does nothing.
    delete m_shareSheetView.data();
    // Taken down here, while the members and the bridge that its callbacks use still exist.
    m_webView.reset();
}

void RVWebViewController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVWebViewController"), [](const QString& argument) {
        auto* controller = new RVWebViewController();
        controller->setUrl(argument);
        return controller;
    });
    RVLoginHelper::setPlatformUserAgentSource([](std::function<void(const QString&)> answer) {
        const QString userAgent = WebContent::engineUserAgent();
        // The user agent is read at once but handed over in a later turn of the main thread, so
        // the answer does not arrive inside the asker's own call.
        dispatch::mainAsync([answer, userAgent] { answer(userAgent); });
    });
}

void RVWebViewController::configureServer(const QUrl& baseUrl) {
    RVInterfaceConfig::shared().setHostUrl(baseUrl.toString(QUrl::StripTrailingSlash));
}

QString RVWebViewController::getReqCookieValue() const {
    return QStringLiteral("%1=%2").arg(kCookieName, sessionId());
}

QString RVWebViewController::getCookieValue() const {
    return QStringLiteral("document.cookie='%1';").arg(getReqCookieValue());
}

void RVWebViewController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    if (m_isShareEnable) {
        navigationItem()->setRightBarButtonItem(UIBarButtonItem::withImage(
            QIcon(ImageAssets::pixmap(QStringLiteral("icon_nav_share"))), [this] { showShareSheetView(); }));
    }
    // The web view is made before the progress line, so that the line, a later child of the same
    // view, lies on top of it.
    createWebView();
    createUI();
    // The bridge exists even when the engine could not be opened, since createWebView makes it
    // before its early return.
    m_jsBridge->registerJavascriptMethod(kNavBackMethod,
                                         [this](const QVariant& data) { return navBack(data); });

    const auto account = RVAccountManager::currentAccount();
    QPointer<RVWebViewController> guard(this);
    // The first load starts from this answer, which may come after the screen has been closed; the
    // guard then drops it. Without an account the uid is 0 and the session empty.
    RVLoginHelper::resetUseragentWithUid(account ? account->uid : 0, sessionId(),
                                         [guard](const QString& userAgent) {
                                             if (guard) {
                                                 guard->startLoading(userAgent);
                                             }
                                         });
}

void RVWebViewController::createWebView() {
    RVTelephoneLinkHandler::install();
    // The web view does not exist yet, so the check looks it up at the time of each bridge call
    // and judges the address it has then.
    m_jsBridge = new RVWebJSBridge([this] { return m_webView && isPlatformPage(m_webView->url()); }, this);
    // Without the engine the page shows its failure placeholder when it would load; the reason
    // is in the log.
    m_webView = WebContent::create(view());
    if (!m_webView) {
        return;
    }
    // Owned by this controller as its parent, so no pointer to it is kept.
    new WebViewPlacement(m_webView->widget(), this);
    // Tab walks the page's links and fields as in a browser, then goes on to the screen's bar.
    QPointer<QWidget> page = m_webView->widget();
    UIKeyboardNavigation::setWalksOwnStops(page);
    m_webView->setFocusPassedOn(
        [page](bool forward) { UIKeyboardNavigation::shared().leave(page, forward); });
    m_plainUserAgent = m_webView->plainUserAgent();
    // The signed-in user agent is not known yet and goes in empty; startLoading passes all three
    // again before the first load.
    m_webView->setRequestUserAgents({isPlatformPage, m_plainUserAgent, QString()});
    m_webView->setNavigationPolicy(
        [this](const QUrl& url, bool isMainFrame) { return decidePolicy(url, isMainFrame); });
    m_webView->publishObject(RVWebJSBridge::kObjectName, m_jsBridge);
    m_webView->addDocumentCreationScript(QStringLiteral("rvBridge"),
                                         RVWebJSBridge::pageScript(m_webView->channelScript()));

    connect(m_webView.get(), &WebContent::loadProgress, this,
            [this](int percent) { estimatedProgressChanged(percent / 100.0); });
    connect(m_webView.get(), &WebContent::titleChanged, this,
            [this](const QString& title) { setTitle(title); });
    // Cleared again by each new load: the sheet offers the WeChat items only if the page has
    // finished when the sheet is built.
    connect(m_webView.get(), &WebContent::loadStarted, this, [this] { m_finishedLoading = false; });
    connect(m_webView.get(), &WebContent::loadSucceeded, this, [this] { m_finishedLoading = true; });
    connect(m_webView.get(), &WebContent::loadFailed, this, &RVWebViewController::loadFailed);
}

void RVWebViewController::createUI() {
    if (m_webView) {
        makeConstraints(m_webView->widget(), [](ConstraintMaker& make) { make.edges().equalToSuperview(); });
    }
    m_topProgressView = new RVWebProgressView(view());
    m_topProgressView->setProgressTintColor(UIColorXXKit::textYellowColor());
    makeConstraints(m_topProgressView, [](ConstraintMaker& make) {
        make.top().left().right().equalToSuperview();
        make.height().equalTo(1);
    });
}

void RVWebViewController::startLoading(const QString& userAgent) {
    // Stored before load runs, because applyTrust reads it for a platform page.
    m_signedInUserAgent = userAgent;
    const QString session = sessionId();
    const QUrl host(RVInterfaceConfig::shared().hostUrl());
    if (m_webView) {
        m_webView->setRequestUserAgents({isPlatformPage, m_plainUserAgent, m_signedInUserAgent});
        if (!session.isEmpty() && host.isValid()) {
            // The platform's own origin only, and out of every page's script.
            m_webView->setSessionCookie(kCookieName.toUtf8(), session.toUtf8(), host);
        }
    }
    // The line first: a load refused at once takes it back to 0 under its placeholder.
    m_topProgressView->setProgress(kStartProgress, true);
    load(QUrl(m_url));
}

void RVWebViewController::load(const QUrl& url) {
    // Recorded before the checks, so a retry asks for this address even if it is refused here. A
    // file address, for example, brings the placeholder, and tapping that refuses it again.
    m_request = url;
    if (!isWebAddress(url)) {
        logWarning(QStringLiteral("web container: refused a page that is not http(s)"));
        showFailPlaceholder();
        return;
    }
    if (!m_webView) {
        showFailPlaceholder();
        return;
    }
    // Trust is settled before the engine gets the address, so the page starts with the channel and
    // user agent that belong to it.
    applyTrust(url);
    m_webView->load(url);
}

bool RVWebViewController::decidePolicy(const QUrl& url, bool isMainFrame) {
    // Tested before isWebAddress, which would refuse the scheme without opening the dialler.
    // Returning false leaves the current page in place.
    if (url.scheme() == QLatin1String("tel")) {
        m_request = url;
        UrlOpener::shared().openURL(RVTelephoneLinkHandler::dialUrl(url));
        return false;
    }
    if (!isWebAddress(url, isMainFrame)) {
        return false; // the page stays where it was, and a retry never asks for it
    }
    m_request = url;
    // A frame's address is recorded as the request but leaves the trust alone: the channel and
    // user agent follow the page in the main frame, whatever it embeds.
    if (isMainFrame) {
        applyTrust(url);
    }
    return true;
}

// Needs a web view: load tests for one first, and decidePolicy is called by the web view itself.
// Both directions matter, as leaving the platform's pages must switch the channel off and restore
// the plain user agent.
void RVWebViewController::applyTrust(const QUrl& url) {
    const bool platform = isPlatformPage(url);
    m_webView->setChannelEnabled(platform);
    m_webView->setHttpUserAgent(platform ? m_signedInUserAgent : m_plainUserAgent);
}

void RVWebViewController::estimatedProgressChanged(double progress) {
    // An early report would pull the line back: 5 percent arrives as 0.05, below the 0.1 already
    // aimed at.
    if (progress <= kStartProgress) {
        return;
    }
    // A load that starts right after the last one ended keeps its line.
    dispatch::cancel(m_progressResetTask);
    // A finished load does not move the line; it schedules the drop to 0. If a report such as 0.3
    // comes before the delay is over, the cancel above removes that drop and the line moves on to
    // 0.3.
    if (progress >= 1.0) {
        QPointer<RVWebProgressView> line(m_topProgressView);
        m_progressResetTask = dispatch::mainAfter(
            kProgressResetDelay,
            [line] {
                if (line) {
                    line->setProgress(0, false);
                }
            },
            this);
        return;
    }
    m_topProgressView->setProgress(progress, true);
}

void RVWebViewController::loadFailed(int errorCode) {
    // A navigation that decidePolicy refuses, such as a telephone link, must not cover the page
    // that is still on screen.
    if (errorCode != kAbortedLoad) {
        showFailPlaceholder();
    }
}

void RVWebViewController::showFailPlaceholder() {
    m_topProgressView->setProgress(0, false);
    QPointer<RVWebViewController> guard(this);
    yf_showPlaceholderViewWithType(view(), kNetworkErrorPlaceholder, kFailureText, [guard] {
        if (!guard) {
            return;
        }
        // The old placeholder goes before the load, because load can fail at once and put up a new
        // one, which a later removal would take away.
        yf_removePlaceholderView(guard->view());
        guard->m_topProgressView->setProgress(kStartProgress, true);
        guard->load(guard->m_request);
    });
}

QVariant RVWebViewController::navBack(const QVariant& data) {
    // Popped after the bridge call has returned, so the answer still reaches the page.
    QPointer<RVWebViewController> guard(this);
    dispatch::mainAsync([guard] {
        // The screen may have left its navigation stack, or be gone, by the time this runs.
        if (guard && guard->navigationController()) {
            guard->navigationController()->popViewController(true);
        }
    });
    // The page's callback gets back the data it sent.
    return data;
}

void RVWebViewController::showShareSheetView() {
    // The items are chosen when the sheet is built; as long as that sheet exists, it is shown
    // again as it is.
    if (!m_shareSheetView) {
        QList<WQShareSheetItemPtr> shareItems;
        if (m_finishedLoading && RVShareManager::checkAppInstalled(0)) {
            shareItems.append(WQShareSheetItem::itemWithTitle(
                QStringLiteral("微信好友"), QStringLiteral("btn_share_wechat"),
                QStringLiteral("btn_share_wechat_pressed"),
                [this] { didShareUrlWithShareType(RVShareManager::FriendChat); }));
            shareItems.append(WQShareSheetItem::itemWithTitle(
                QStringLiteral("朋友圈"), QStringLiteral("btn_share_wechat_timeline"),
                QStringLiteral("btn_share_wechat_timeline_pressed"),
                [this] { didShareUrlWithShareType(RVShareManager::Timeline); }));
        }
        shareItems.append(WQShareSheetItem::itemWithTitle(
            QStringLiteral("在Safari中打开"), QStringLiteral("btn_share_safri"),
            QStringLiteral("btn_share_safri_pressed"), [this] {
                if (m_webView) {
                    // Opens the page now on screen, which may differ from m_url after following
                    // links.
                    UrlOpener::shared().openURL(m_webView->url());
                }
            }));
        const QList<WQShareSheetItemPtr> functionItems{
            WQShareSheetItem::itemWithTitle(QStringLiteral("复制链接"), QStringLiteral("btn_share_copylink"),
                                            QStringLiteral("btn_share_copylink_pressed"), [this] {
                                                if (!m_url.isEmpty()) {
                                                    Clipboard::setString(m_url);
                                                }
                                                rv_showSuccess(view(), QStringLiteral("已复制"), kHudSeconds);
                                            })};
        m_shareSheetView =
            WQShareSheetView::shareViewWithShareItems(shareItems, functionItems, QStringLiteral("分享至"));
    }
    m_shareSheetView->show();
}

void RVWebViewController::didShareUrlWithShareType(int shareType) {
    m_lastShareType = shareType;
    RVShareContentItem item;
    item.contentType = RVShareContentItem::WebPage;
    item.shareTitle = m_webView ? m_webView->title() : QString();
    // The link is the address the screen was given, while the title comes from the page as it
    // stands.
    item.shareUrl = m_url;
    item.thumbImage = ImageAssets::image(QStringLiteral("icon_about_logo"));
    QPointer<RVWebViewController> guard(this);
    // The result may arrive after the screen has closed, hence the guard.
    RVShareManager::shareWithContent(item, shareType, [guard](int status, const QString& message) {
        if (!guard) {
            return;
        }
        if (status == RVShareManager::Success) {
            rv_showSuccess(guard->view(), QStringLiteral("分享成功"), kHudSeconds);
        } else {
            rv_showError(guard->view(), message, kHudSeconds);
        }
    });
}
