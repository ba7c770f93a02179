#pragma once

#include <QString>

#include <functional>

class QWidget;
class UIViewController;

// The loading and failure panels of a shop screen that fills itself from one request.
namespace RVShopPlaceholder {

void showLoading(QWidget* view);
// The network-error panel with the server's message over the screen's view; its button takes
// the panel off and runs retry, only while the screen still exists.
void showRetry(UIViewController* screen, const QString& message, std::function<void()> retry);

} // namespace RVShopPlaceholder
