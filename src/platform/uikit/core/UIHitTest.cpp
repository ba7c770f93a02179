/*
 * Finds the widget under a point by walking the tree from the root, front to back, and lets a
 * per-widget override change each result. hitView() and standardHit() call each other: the first
 * applies visibility and the override, the second searches the children and then the view itself.
 */
#include "UIHitTest.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace {

QHash<const QWidget*, UIHitTest::Override>& overrides() {
    static QHash<const QWidget*, UIHitTest::Override> table;
    return table;
}

QWidget* standardHit(QWidget* view, const QPoint& point);

QWidget* hitView(QWidget* view, const QPoint& point) {
    if (!view->isVisible() || view->testAttribute(Qt::WA_TransparentForMouseEvents)) {
        return nullptr;
    }
    QWidget* found = standardHit(view, point);
    auto it = overrides().constFind(view);
    return it == overrides().constEnd() ? found : (*it)(view, point, found);
}

QWidget* standardHit(QWidget* view, const QPoint& point) {
    const auto children = view->children();
    // Later siblings are stacked on top, so they are tried first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (!child || child->isWindow()) {
            continue;
        }
        const QPoint local = point - child->pos();
        // A child with an override is asked even outside its rectangle, or it could not widen its
        // touch area.
        if (!child->rect().contains(local) && !overrides().contains(child)) {
            continue;
        }
        if (QWidget* hit = hitView(child, local)) {
            return hit;
        }
    }
    return view->rect().contains(point) ? view : nullptr;
}

} // namespace

void UIHitTest::setOverride(QWidget* view, Override hitTest) {
    overrides().insert(view, std::move(hitTest));
    // Drops the entry with its widget, so a new widget at the same address does not inherit it.
    QObject::connect(view, &QObject::destroyed, [view] { overrides().remove(view); });
}

void UIHitTest::clearOverride(QWidget* view) {
    overrides().remove(view);
}

bool UIHitTest::hasOverrides() {
    return !overrides().isEmpty();
}

QWidget* UIHitTest::hitTest(QWidget* root, const QPoint& point) {
    return hitView(root, point);
}
