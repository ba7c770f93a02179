#include "UIBarItemYLBadge.h"

#include "UITabBarItem.h"
#include "YLBadge.h"
#include "YLBadgeAnchor.h"

#include <QPointer>
#include <QVariant>

namespace {

constexpr const char* kBadgeProperty = "yl_badge";

// Puts the badge into the item's button once the tab bar shows the item.
void place(UITabBarItem* item, YLBadge* badge) {
    QWidget* itemView = item->view();
    if (!itemView || badge->parentWidget() == itemView) {
        return;
    }
    const bool visible = !badge->isHidden();
    badge->setParent(itemView);
    // The button may not be laid out yet: the badge follows the icon wherever it moves.
    YLBadgeAnchor::attach(badge, item->imageView());
    badge->setVisible(visible);
    badge->raise();
}

} // namespace

YLBadge* yl_badge(UITabBarItem* item) {
    auto* existing = item->property(kBadgeProperty).value<QObject*>();
    if (auto* badge = qobject_cast<YLBadge*>(existing)) {
        place(item, badge);
        return badge;
    }
    auto* badge = new YLBadge;
    badge->hide();
    // The item owns the badge until a tab bar shows the item; then the item's button does.
    badge->setParent(nullptr);
    QObject::connect(item, &QObject::destroyed, badge, [guard = QPointer<YLBadge>(badge)] {
        if (guard && !guard->parentWidget()) {
            delete guard.data();
        }
    });
    QObject::connect(item, &UITabBarItem::changed, badge, [item, badge] { place(item, badge); });
    // A button taken down by its tab bar takes the badge with it: the item then makes a new one.
    QObject::connect(badge, &QObject::destroyed, item,
                     [item] { item->setProperty(kBadgeProperty, QVariant()); });
    item->setProperty(kBadgeProperty, QVariant::fromValue<QObject*>(badge));
    place(item, badge);
    return badge;
}

void yl_showBadge(UITabBarItem* item) {
    YLBadge* badge = yl_badge(item);
    badge->show();
    badge->layoutIfNeeded();
}

void yl_showBadgeNumber(UITabBarItem* item, quint64 number) {
    yl_showBadgeText(item, QString::number(number));
}

void yl_showBadgeText(UITabBarItem* item, const QString& text) {
    YLBadge* badge = yl_badge(item);
    badge->setText(text);
    yl_showBadge(item);
}

void yl_clearBadge(UITabBarItem* item) {
    YLBadge* badge = yl_badge(item);
    badge->setText(QString());
    badge->hide();
}
