#pragma once

#include <QPointer>
#include <QWidget>

class QAction;

// The edit menu of a text (copy, paste and the like), as the phone shows it: a dark bar of
// titled items inside the window, just above the spot it is shown for, or just below it when
// there is no room above. Its items are the widget's actions (QWidget::addAction). A tap on an
// item closes the menu and triggers the item; a tap anywhere else, Escape, or the text going
// away closes it. A screen reader meets it as a menu of named items whose press is the tap.
class UIEditMenu : public QWidget {
    Q_OBJECT
public:
    // Lives in the window of the view it is shown for, and goes with that view.
    explicit UIEditMenu(QWidget* owner);
    ~UIEditMenu() override;

    // Shows the menu over the owner, pointing at `at` (in the owner's coordinates); nothing
    // without actions.
    void showAt(const QPoint& at);
    void removeAllActions();
    // Where an item is, in the menu's coordinates.
    [[nodiscard]] QRect actionGeometry(QAction* action) const;
    // Whether the menu opens above its spot (its arrow points down).
    [[nodiscard]] bool isAbove() const { return m_above; }

    static constexpr int kItemHeight = 36;
    static constexpr int kArrowHeight = 6;
    static constexpr int kGap = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildItems();
    void pick(QAction* action);

    QPointer<QWidget> m_owner;
    QList<QWidget*> m_items;
    int m_arrowX = 0;
    bool m_above = true;
};
