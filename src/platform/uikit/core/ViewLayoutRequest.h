#pragma once

#include <QVariant>
#include <QWidget>

// The mark that UIView::setNeedsLayout leaves on a view until its controller lays it out. Only
// marked layout requests lay a controller's view out: Qt posts others of its own (a child's size
// hint changed), and those must not move the screen's views in the middle of an animation.
namespace ViewLayoutRequest {

inline constexpr char kProperty[] = "uikitNeedsLayout";

inline bool isMarked(const QWidget* view) {
    return view->property(kProperty).toBool();
}

inline void mark(QWidget* view, bool marked) {
    view->setProperty(kProperty, marked ? QVariant(true) : QVariant());
}

} // namespace ViewLayoutRequest
