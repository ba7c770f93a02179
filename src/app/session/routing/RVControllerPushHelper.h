#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class UINavigationController;
class UIViewController;
struct RVContactItem;

// Which controller is on screen, and routing of a route dictionary {"page","key1"} to a
// screen. Pages: "vesk://findJob/index", "vesk://index", "vesk://goods/details" (key1: the
// SKU id), "vesk://webview" (key1: the address), or the name of a screen that routes may open
// (RVScreenRegistry). Main thread only.
class RVControllerPushHelper {
public:
    using Completion = std::function<void(bool success, UIViewController* controller)>;

    [[nodiscard]] static UIViewController* currentRootViewCtl();
    // The controller on screen, ignoring presented ones: the tab bar's selected stack's top,
    // or the top of a navigation root; null otherwise.
    [[nodiscard]] static UIViewController* getCurrentDisplayCtl();
    [[nodiscard]] static UIViewController* getFirstPresentCtl();
    // The top-most presented controller, null when the root presents nothing.
    [[nodiscard]] static UIViewController* getTopPresentCtl();
    // getTopPresentCtl(), else getCurrentDisplayCtl(): where alerts go.
    [[nodiscard]] static UIViewController* getTopDisplayCtl();
    [[nodiscard]] static UIViewController* _topViewController(UIViewController* controller);
    [[nodiscard]] static UIViewController* _topPresentViewController(UIViewController* controller);

    // Resolves the route. The completion runs at most once, synchronously: (true, null) for a
    // payload that is not usable or a root that is not the tab bar, (true, screen) for a screen
    // to push, (false, null) for a page no screen answers to; tab routes switch the tab and do
    // not call it. A screen handed to the completion is the caller's to push or release.
    static void getTargetControllerWithPushInfo(const QVariant& pushInfo,
                                                const Completion& completionHandler);
    // Routes a payload from a notification: only while signed in and nothing is presented.
    static void pushControllerWithPushParamer(const QVariant& pushParamer);
    // The chat screen of the stack, pointed at the contact, or a new one pushed (or replacing the
    // top controller when removeCurrentCtl). Null when no chat screen is registered.
    static UIViewController* chatViewCtlWithContactItem(const RVContactItem& contact,
                                                        UINavigationController* navCtl,
                                                        bool removeCurrentCtl);

    inline static const QString kRouteFindJob = QStringLiteral("vesk://findJob/index");
    inline static const QString kRouteHome = QStringLiteral("vesk://index");
    inline static const QString kRouteGoodsDetails = QStringLiteral("vesk://goods/details");
    inline static const QString kRouteWebView = QStringLiteral("vesk://webview");
    inline static const QString kGoodsDetailScreen = QStringLiteral("RVGoodsDetailController");
    inline static const QString kWebViewScreen = QStringLiteral("RVWebViewController");
    inline static const QString kChatScreen = QStringLiteral("WQMT_BaseChatController");
    inline static const QString kTabBarClass = QStringLiteral("RVTabBarController");
    inline static const QString kNavigationClass = QStringLiteral("RVNavigationController");
};
