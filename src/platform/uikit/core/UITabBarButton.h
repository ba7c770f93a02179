#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QLabel;
class UITabBarItem;

// One tab of the tab bar: the item's icon (a child image view) over its title, and its badge.
class UITabBarButton : public QWidget {
    Q_OBJECT
public:
    UITabBarButton(UITabBarItem* item, QWidget* parent);

    struct Look {
        QColor selectedColor;
        QColor normalColor;
        QFont titleFont;
        QPoint titleOffset;
    };
    void setLook(const Look& look);
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] QLabel* imageView() const { return m_imageView; }
    [[nodiscard]] UITabBarItem* item() const;
    // What a tap on the tab does (the screen reader's press comes here too).
    void tap();
    void refresh();

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeBadge();

    QPointer<UITabBarItem> m_item;
    QLabel* m_imageView;
    QLabel* m_badge;
    Look m_look;
    bool m_selected = false;
    bool m_pressed = false;
};
