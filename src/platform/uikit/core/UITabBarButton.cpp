/*
 * Shows one tab item and turns a press and release into tapped(). The icon and badge are child
 * labels updated by refresh(), while the title is painted directly in paintEvent(). A change of
 * the item, the look or the selection leads to refresh(), which also schedules the repaint. The
 * item is held by a guarded pointer, so the button can outlive it and then paints nothing.
 */
#include "UITabBarButton.h"

#include "UIAccessibility.h"
#include "UITabBarItem.h"

#include <QAccessible>

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kIconSize = 25;
constexpr int kRowHeight = 49;
} // namespace

UITabBarButton::UITabBarButton(UITabBarItem* item, QWidget* parent) : QWidget(parent), m_item(item) {
    setObjectName(QStringLiteral("tabBarButton"));
    setCursor(Qt::PointingHandCursor);
    UIAccessibility::install();
    m_imageView = new QLabel(this);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setAlignment(Qt::AlignCenter);
    // Without this the label could receive the press instead of the button; the badge needs it for
    // the same reason.
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("badgeView"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont badgeFont = m_badge->font();
    badgeFont.setPixelSize(12);
    m_badge->setFont(badgeFont);
    m_badge->hide();
    // The item receives this button and its image view, so code that has only the item can reach
    // them.
    item->setViews(this, m_imageView);
    connect(item, &UITabBarItem::changed, this, &UITabBarButton::refresh);
}

void UITabBarButton::setLook(const Look& look) {
    m_look = look;
    refresh();
}

void UITabBarButton::setSelected(bool selected) {
    // Compared before the assignment, because the bar calls this on each restyle and assistive
    // tools should hear only of real changes.
    const bool changed = selected != m_selected;
    m_selected = selected;
    refresh();
    if (changed) {
        QAccessible::State states;
        // In this event a set flag names the state that changed, not its new value, so it is true
        // for deselection too.
        states.selected = true;
        QAccessibleStateChangeEvent event(this, states);
        QAccessible::updateAccessibility(&event);
    }
}

UITabBarItem* UITabBarButton::item() const {
    return m_item;
}

void UITabBarButton::tap() {
    emit tapped();
}

void UITabBarButton::refresh() {
    if (!m_item) {
        return;
    }
    // A missing selected image falls back to the normal one.
    const QIcon& icon =
        m_selected && !m_item->selectedImage().isNull() ? m_item->selectedImage() : m_item->image();
    // An empty pixmap clears the icon left from before.
    m_imageView->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kIconSize, kIconSize));
    const QString badge = m_item->badgeValue();
    m_badge->setVisible(!badge.isEmpty());
    if (!badge.isEmpty()) {
        m_badge->setText(badge);
        m_badge->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px; padding: 0 5px; }")
                .arg(m_item->badgeColor().name()));
        m_badge->adjustSize();
        // The minimum width equals the height of 18, so with the 9px radius a single digit sits in
        // a circle and longer text in a pill.
        m_badge->resize(std::max(18, m_badge->width()), 18);
        placeBadge();
    }
    update();
}

void UITabBarButton::resizeEvent(QResizeEvent*) {
    const int hasTitle = m_item && !m_item->title().isEmpty();
    // Without a title the icon is centred in the row: (49 - 25) / 2 = 12 from the top.
    const int iconTop = hasTitle ? 5 : (kRowHeight - kIconSize) / 2;
    m_imageView->setGeometry((width() - kIconSize) / 2, iconTop, kIconSize, kIconSize);
    placeBadge();
}

void UITabBarButton::placeBadge() {
    const QRect icon = m_imageView->geometry();
    // In a 94 wide button with a title, the icon starts at x = 34 and y = 5, its centre is x = 46,
    // and the badge goes to (52, 1).
    m_badge->move(icon.center().x() + 6, icon.top() - 4);
    m_badge->raise();
}

void UITabBarButton::paintEvent(QPaintEvent*) {
    if (!m_item) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_item->title().isEmpty()) {
        painter.setFont(m_look.titleFont);
        painter.setPen(m_selected ? m_look.selectedColor : m_look.normalColor);
        // With no offset the title box starts at y = 36, below an icon that ends at 30; the offset
        // moves only the title.
        const QRect titleRect =
            QRect(0, 32, width(), 14).translated(m_look.titleOffset.x(), m_look.titleOffset.y() + 4);
        painter.drawText(titleRect, Qt::AlignCenter, m_item->title());
    }
}

void UITabBarButton::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    event->accept();
}

void UITabBarButton::mouseReleaseEvent(QMouseEvent* event) {
    // Sliding off the button before releasing cancels the tap.
    const bool inside = rect().contains(event->position().toPoint());
    if (m_pressed && inside) {
        // Cleared before tap(), since directly connected slots run inside that call and may change
        // the tabs.
        m_pressed = false;
        tap();
        return;
    }
    m_pressed = false;
}
