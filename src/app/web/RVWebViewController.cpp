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
#include "RVWebPage.h"
#include "RVWebProgressView.h"
#include "RVWebRequestInterceptor.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIViewPlaceholder.h"
#include "UrlOpener.h"
#include "WQShareSheetView.h"

#include <QNetworkCookie>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

constexpr double kStartProgress = 0.1;
constexpr double kProgressResetDelay = 0.1;
constexpr double kHudSeconds = 1.2;
// The engine's code for a load that was cancelled (by a new navigation or a refused one).
constexpr int kAbortedLoad = -3;

QString sessionId() {
    const auto account = RVAccountManager::currentAccount();
    return account ? account->sessionId : QString();
}

} // namespace

RVWebViewController::RVWebViewController(QObject* parent) : UIViewController(parent) {}

RVWebViewController::~RVWebViewController() {
    delete m_shareSheetView.data();
    // The view and the page go before the profile they were made with.
    if (isViewLoaded()) {
        delete m_webView;
    }
    delete m_page;
    delete m_profile;
}

void RVWebViewController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVWebViewController"), [](const QString& argument) {
        auto* controller = new RVWebViewController();
        controller->setUrl(argument);
        return controller;
    });
    RVLoginHelper::setPlatformUserAgentSource([](std::function<void(const QString&)> answer) {
        const QString userAgent = QWebEngineProfile::defaultProfile()->httpUserAgent();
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
    createWebView();
    createUI();
    m_jsBridge->registerJavascriptMethod(kNavBackMethod,
                                         [this](const QVariant& data) { return navBack(data); });

    const auto account = RVAccountManager::currentAccount();
    QPointer<RVWebViewController> guard(this);
    RVLoginHelper::resetUseragentWithUid(account ? account->uid : 0, sessionId(),
                                         [guard](const QString& userAgent) {
                                             if (guard) {
                                                 guard->startLoading(userAgent);
                                             }
                                         });
}

void RVWebViewController::createWebView() {
    RVTelephoneLinkHandler::install();
    // A profile of its own keeps the session cookie out of every other page of the process.
    m_profile = new QWebEngineProfile();
    m_plainUserAgent = m_profile->httpUserAgent();
    m_interceptor = new RVWebRequestInterceptor(
        [](const QUrl& url) { return RVInterfaceConfig::shared().isPlatformPage(url); }, m_plainUserAgent,
        m_profile);
    m_profile->setUrlRequestInterceptor(m_interceptor);

    m_page = new RVWebPage(
        m_profile, [this](const QUrl& url, bool isMainFrame) { return decidePolicy(url, isMainFrame); });
    m_jsBridge = new RVWebJSBridge(
        [this] { return RVInterfaceConfig::shared().isPlatformPage(m_page->url()); }, m_page);
    m_channel = new QWebChannel(m_page);
    m_channel->registerObject(RVWebJSBridge::kObjectName, m_jsBridge);

    QWebEngineScript bridgeScript;
    bridgeScript.setName(QStringLiteral("rvBridge"));
    bridgeScript.setSourceCode(RVWebJSBridge::pageScript());
    bridgeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridgeScript.setWorldId(QWebEngineScript::MainWorld);
    bridgeScript.setRunsOnSubFrames(false);
    m_page->scripts().insert(bridgeScript);

    connect(m_page, &QWebEnginePage::loadProgress, this,
            [this](int percent) { estimatedProgressChanged(percent / 100.0); });
    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString& title) { setTitle(title); });
    connect(m_page, &QWebEnginePage::loadingChanged, this, &RVWebViewController::loadingChanged);
}

void RVWebViewController::createUI() {
    m_webView = new QWebEngineView(view());
    m_webView->setPage(m_page);
    makeConstraints(m_webView, [](ConstraintMaker& make) { make.edges().equalToSuperview(); });
    m_topProgressView = new RVWebProgressView(view());
    m_topProgressView->setProgressTintColor(UIColorXXKit::textYellowColor());
    makeConstraints(m_topProgressView, [](ConstraintMaker& make) {
        make.top().left().right().equalToSuperview();
        make.height().equalTo(1);
    });
}

void RVWebViewController::startLoading(const QString& userAgent) {
    m_interceptor->setSignedInUserAgent(userAgent);
    const QString session = sessionId();
    const QUrl host(RVInterfaceConfig::shared().hostUrl());
    if (!session.isEmpty() && host.isValid()) {
        // Host-only: the cookie goes to the platform's pages and nowhere else.
        QNetworkCookie cookie(kCookieName.toUtf8(), session.toUtf8());
        cookie.setPath(QStringLiteral("/"));
        m_profile->cookieStore()->setCookie(cookie, host);
    }
    load(QUrl(m_url));
    m_topProgressView->setProgress(kStartProgress, true);
}

void RVWebViewController::load(const QUrl& url) {
    m_request = url;
    if (!RVWebPage::isWebAddress(url)) {
        logWarning(QStringLiteral("web container: refused a page that is not http(s)"));
        showFailPlaceholder();
        return;
    }
    applyTrust(url);
    m_page->load(url);
}

bool RVWebViewController::decidePolicy(const QUrl& url, bool isMainFrame) {
    if (url.scheme() == QLatin1String("tel")) {
        m_request = url;
        UrlOpener::shared().openURL(RVTelephoneLinkHandler::dialUrl(url));
        return false;
    }
    if (!RVWebPage::isWebAddress(url, isMainFrame)) {
        return false; // the page stays where it was, and a retry never asks for it
    }
    m_request = url;
    if (isMainFrame) {
        applyTrust(url);
    }
    return true;
}

void RVWebViewController::applyTrust(const QUrl& url) {
    const bool platform = RVInterfaceConfig::shared().isPlatformPage(url);
    m_page->setWebChannel(platform ? m_channel : nullptr);
    m_profile->setHttpUserAgent(platform ? m_interceptor->signedInUserAgent() : m_plainUserAgent);
}

void RVWebViewController::estimatedProgressChanged(double progress) {
    if (progress <= kStartProgress) {
        return;
    }
    // A load that starts right after the last one ended keeps its line.
    dispatch::cancel(m_progressResetTask);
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

void RVWebViewController::loadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_finishedLoading = false;
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_finishedLoading = true;
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.errorCode() != kAbortedLoad) {
            showFailPlaceholder();
        }
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    }
}

void RVWebViewController::showFailPlaceholder() {
    m_topProgressView->setProgress(0, false);
    QPointer<RVWebViewController> guard(this);
    yf_showPlaceholderViewWithType(view(), kNetworkErrorPlaceholder, kFailureText, [guard] {
        if (!guard) {
            return;
        }
        yf_removePlaceholderView(guard->view());
        guard->load(guard->m_request);
        guard->m_topProgressView->setProgress(kStartProgress, true);
    });
}

QVariant RVWebViewController::navBack(const QVariant& data) {
    // Popped after the bridge call has returned, so the answer still reaches the page.
    QPointer<RVWebViewController> guard(this);
    dispatch::mainAsync([guard] {
        if (guard && guard->navigationController()) {
            guard->navigationController()->popViewController(true);
        }
    });
    return data;
}

void RVWebViewController::showShareSheetView() {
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
            QStringLiteral("btn_share_safri_pressed"),
            [this] { UrlOpener::shared().openURL(m_page->url()); }));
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
    item.shareTitle = m_page->title();
    item.shareUrl = m_url;
    item.thumbImage = ImageAssets::image(QStringLiteral("icon_about_logo"));
    QPointer<RVWebViewController> guard(this);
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
