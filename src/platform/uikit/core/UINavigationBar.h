#pragma once

#include "UIBarButtonItem.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class UINavigationItem;

// The bar at the top of a navigation stack: status-bar area plus a 44-point row with the top
// screen's left items (or a back button), its title or title view, and its right items.
class UINavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit UINavigationBar(QWidget* parent = nullptr);

    // The look.
    [[nodiscard]] QColor barTintColor() const { return m_barTintColor; }
    void setBarTintColor(const QColor& color);
    [[nodiscard]] QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color);
    [[nodiscard]] QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor& color);
    [[nodiscard]] QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont& font);
    // The hairline under the bar; a transparent colour hides it.
    [[nodiscard]] QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color);
    [[nodiscard]] bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    // Room between bar items and between the edge and the first item.
    [[nodiscard]] int itemSpacing() const { return m_itemSpacing; }
    void setItemSpacing(int spacing);

    // Shows the item; the back button appears when showBack is set and the item has no left
    // items and does not hide it.
    void showItem(UINavigationItem* item, bool showBack, std::function<void()> backAction);
    [[nodiscard]] UINavigationItem* topItem() const { return m_item; }
    [[nodiscard]] QWidget* backButton() const;
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    // The bar's full height for the current device (status bar included).
    [[nodiscard]] static int barHeight();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void relayout();
    QWidget* widgetFor(const UIBarButtonItemPtr& item);
    void releaseWidgets(const QList<QWidget*>& staying);
    void describePage();

    QPointer<UINavigationItem> m_item;
    QMetaObject::Connection m_itemConnection;
    bool m_showBack = false;
    std::function<void()> m_backAction;
    QLabel* m_titleLabel = nullptr;
    // Kept through rebuilds while the item shows it, so the focus on it stays.
    QPointer<QToolButton> m_backButton;
    QList<QPointer<QWidget>> m_leftWidgets;
    QList<QPointer<QWidget>> m_rightWidgets;
    QList<QPointer<QWidget>> m_ownWidgets;
    QList<QPointer<QWidget>> m_borrowedWidgets;
    QColor m_barTintColor{248, 248, 248};
    QColor m_tintColor{0, 122, 255};
    QColor m_titleColor{Qt::black};
    QColor m_shadowColor{0, 0, 0, 77};
    QFont m_titleFont;
    int m_itemSpacing = 8;
    bool m_translucent = true;
};
