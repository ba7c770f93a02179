#include "YLBadgeAnchor.h"

#include "YLBadge.h"

#include <QEvent>
#include <QWidget>

void YLBadgeAnchor::attach(YLBadge* badge, QWidget* icon) {
    delete badge->findChild<YLBadgeAnchor*>(QString(), Qt::FindDirectChildrenOnly);
    if (icon) {
        new YLBadgeAnchor(badge, icon);
    }
}

YLBadgeAnchor::YLBadgeAnchor(YLBadge* badge, QWidget* icon) : QObject(badge), m_badge(badge), m_icon(icon) {
    icon->installEventFilter(this);
    follow();
}

bool YLBadgeAnchor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_icon && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        follow();
    }
    return false;
}

void YLBadgeAnchor::follow() {
    if (m_icon) {
        m_badge->setRelativeRect(QRectF(m_icon->geometry()));
    }
}
