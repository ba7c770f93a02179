/*
 * Puts a loading or a network-error panel over a screen's view, the latter with a retry action
 * that can outlive the screen.
 */
#include "RVShopPlaceholder.h"

#include "RVPlaceholderView.h"
#include "UIViewController.h"
#include "UIViewPlaceholder.h"

#include <QPointer>

namespace RVShopPlaceholder {

void showLoading(QWidget* view) {
    yf_showPlaceholderViewWithType(view, RVPlaceholderTypeLoading, nullptr);
}

void showRetry(UIViewController* screen, const QString& message, std::function<void()> retry) {
    // Guards the screen, not what retry itself captures.
    const QPointer<UIViewController> weak(screen);
    yf_showPlaceholderViewWithType(screen->view(), RVPlaceholderTypeNetworkError, message,
                                   [weak, retry = std::move(retry)] {
                                       if (weak) {
                                           // The old panel goes first, so that a panel put up by
                                           // retry is not the one removed.
                                           yf_removePlaceholderView(weak->view());
                                           retry();
                                       }
                                   });
}

} // namespace RVShopPlaceholder
