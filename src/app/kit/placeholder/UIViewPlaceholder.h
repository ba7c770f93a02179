#pragma once

#include "UIEdgeInsets.h"

#include <QString>

#include <functional>

class QWidget;

// Empty, loading and failed states laid over any view: a white panel with a typed placeholder
// (RVPlaceholderView) or any view. A host shows at most one; a second show replaces it. The
// handler of the typed forms becomes the placeholder's button action, so a retry is a tap on
// that button. Showing may be called from any thread (it moves to the main thread); when show
// and remove calls on one host race across threads, the one made last wins.
void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, std::function<void()> tapHandle);
void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, const QString& title,
                                    std::function<void()> tapHandle);
void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, const UIEdgeInsets& edgeInset,
                                    std::function<void()> tapHandle);
void yf_showPlaceholderViewWithType(QWidget* host, qint64 type, const QString& title,
                                    const UIEdgeInsets& edgeInset, std::function<void()> tapHandle);
// Shows any view (created on the main thread); the handler runs on a tap anywhere on the panel.
void yf_showCustomPlaceholderView(QWidget* host, QWidget* view, std::function<void()> tapHandle);
void yf_showCustomPlaceholderView(QWidget* host, QWidget* view, const UIEdgeInsets& edgeInset,
                                  std::function<void()> tapHandle);
// Takes the panel off and restores a scroll view's scrolling. From another thread it moves to
// the main thread.
void yf_removePlaceholderView(QWidget* host);

class YFPlaceholderContainer;
// The panel shown on the host, if any.
[[nodiscard]] YFPlaceholderContainer* yf_placeholderContainer(const QWidget* host);
