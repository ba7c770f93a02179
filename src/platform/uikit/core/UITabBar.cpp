/*
 * Builds one button per item and keeps the buttons in step with the selection and the styling.
 * Colour, font and offset setters for the buttons store a value and push the whole look through
 * refreshButtons(), while the bar's own colours only need a repaint. Taps are passed on as
 * itemTapped(); the bar doesn't change its selection itself, so the listener must call
 * setSelectedIndex().
 */
#include "UITabBar.h"

#include "DeviceProfile.h"
#include "UITabBarButton.h"
#include "UITabBarItem.h"

#include <QPainter>

UITabBar::UITabBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabBar"));
    m_titleFont.setPixelSize(10);
}

int UITabBar::barHeight() {
    // This is the full bar height; relayout() gives the buttons only the tabBarHeight row at the
    // top of it.
    return DeviceProfile::current().bottomBarHeight();
}

void UITabBar::setItems(const QList<UITabBarItem*>& items) {
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items.clear();
    for (int i = 0; i < items.size(); ++i) {
        m_items.append(items[i]);
        auto* button = new UITabBarButton(items[i], this);
        // The index is captured by value, so it is the position at build time; a new order needs
        // another setItems().
        connect(button, &UITabBarButton::tapped, this, [this, i] { emit itemTapped(i); });
        // A child created after its parent is already visible stays hidden until shown.
        button->show();
        m_buttons.append(button);
    }
    // A selection past the new end falls back to the first tab, or to -1 with no items; -1 is
    // otherwise kept.
    if (m_selected >= items.size()) {
        m_selected = items.isEmpty() ? -1 : 0;
    }
    refreshButtons();
    relayout();
}

QList<UITabBarItem*> UITabBar::items() const {
    QList<UITabBarItem*> result;
    for (const auto& item : m_items) {
        // An item destroyed since setItems() appears as null, so positions still match the
        // buttons.
        result.append(item);
    }
    return result;
}

void UITabBar::setSelectedIndex(int index) {
    // The index isn't checked: one outside the range simply leaves no button selected.
    m_selected = index;
    refreshButtons();
}

QWidget* UITabBar::buttonAt(int index) const {
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void UITabBar::setTintColor(const QColor& color) {
    m_tintColor = color;
    refreshButtons();
}

void UITabBar::setUnselectedItemTintColor(const QColor& color) {
    m_unselectedColor = color;
    refreshButtons();
}

void UITabBar::setBarTintColor(const QColor& color) {
    m_barTintColor = color;
    update();
}

void UITabBar::setShadowColor(const QColor& color) {
    m_shadowColor = color;
    update();
}

void UITabBar::setTitleFont(const QFont& font) {
    m_titleFont = font;
    refreshButtons();
}

void UITabBar::setTitlePositionAdjustment(const QPoint& offset) {
    m_titleOffset = offset;
    refreshButtons();
}

void UITabBar::refreshButtons() {
    const UITabBarButton::Look look{m_tintColor, m_unselectedColor, m_titleFont, m_titleOffset};
    for (int i = 0; i < m_buttons.size(); ++i) {
        // The cast holds because setItems() is the only place that fills m_buttons.
        auto* button = static_cast<UITabBarButton*>(m_buttons[i]);
        button->setLook(look);
        button->setSelected(i == m_selected);
    }
}

void UITabBar::relayout() {
    if (m_buttons.isEmpty()) {
        return;
    }
    const int rowHeight = DeviceProfile::current().tabBarHeight;
    const double width = double(this->width()) / m_buttons.size();
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Rounding both edges, not the width, leaves no gaps: 375 over 4 tabs gives edges 0, 94,
        // 188, 281 and 375.
        const int left = int(std::lround(i * width));
        const int right = int(std::lround((i + 1) * width));
        m_buttons[i]->setGeometry(left, 0, right - left, rowHeight);
    }
}

void UITabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_barTintColor);
    if (m_shadowColor.alpha() > 0) {
        painter.fillRect(QRectF(0, 0, width(), 0.5), m_shadowColor);
    }
}

void UITabBar::resizeEvent(QResizeEvent*) {
    relayout();
}
