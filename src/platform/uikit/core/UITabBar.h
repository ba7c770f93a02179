#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class UITabBarItem;

// The bar of tabs at the bottom: one button per item (icon over title), the selected one in
// the tint colour, with the item's badge. Height: tab bar plus home indicator.
class UITabBar : public QWidget {
    Q_OBJECT
public:
    explicit UITabBar(QWidget* parent = nullptr);

    void setItems(const QList<UITabBarItem*>& items);
    [[nodiscard]] QList<UITabBarItem*> items() const;
    void setSelectedIndex(int index);
    [[nodiscard]] int selectedIndex() const { return m_selected; }
    // The button of a tab (tests tap it; badges attach to it).
    [[nodiscard]] QWidget* buttonAt(int index) const;

    [[nodiscard]] QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color);
    [[nodiscard]] QColor unselectedItemTintColor() const { return m_unselectedColor; }
    void setUnselectedItemTintColor(const QColor& color);
    [[nodiscard]] QColor barTintColor() const { return m_barTintColor; }
    void setBarTintColor(const QColor& color);
    // The hairline above the bar; transparent hides it.
    void setShadowColor(const QColor& color);
    void setTitleFont(const QFont& font);
    [[nodiscard]] QFont titleFont() const { return m_titleFont; }
    void setTitlePositionAdjustment(const QPoint& offset);
    [[nodiscard]] QPoint titlePositionAdjustment() const { return m_titleOffset; }

    [[nodiscard]] static int barHeight();

signals:
    void itemTapped(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void refreshButtons();

    QList<QPointer<UITabBarItem>> m_items;
    QList<QWidget*> m_buttons;
    int m_selected = -1;
    QColor m_tintColor{0, 122, 255};
    QColor m_unselectedColor{153, 153, 153};
    QColor m_barTintColor{Qt::white};
    QColor m_shadowColor{0, 0, 0, 50};
    QFont m_titleFont;
    QPoint m_titleOffset;
};
