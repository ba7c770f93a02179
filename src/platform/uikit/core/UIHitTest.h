#pragma once

#include <QPoint>

#include <functional>

class QWidget;

// Hit-test overrides: a view may widen its touch area, hand a touch to another view, or let
// touches pass through to what lies below. The override gets the view, the point in its own
// coordinates and the view the standard test found (null when the point is outside); it
// returns the view that takes the touch, or null to pass it on to the views below.
class UIHitTest {
public:
    using Override = std::function<QWidget*(QWidget* view, const QPoint& point, QWidget* standardHit)>;

    static void setOverride(QWidget* view, Override hitTest);
    static void clearOverride(QWidget* view);
    [[nodiscard]] static bool hasOverrides();
    // The view that takes a touch at the point (root's coordinates), overrides applied.
    [[nodiscard]] static QWidget* hitTest(QWidget* root, const QPoint& point);
};
