#pragma once

#include <QPointer>
#include <QWidget>

class QAction;
class QKeyEvent;

// The edit menu of a text (copy, paste and the like), as the phone shows it: a dark bar of
// titled items inside the window, just above the spot it is shown for, or just below it when
// there is no room above. Its items are the widget's actions (QWidget::addAction). A tap on an
// item closes the menu and triggers the item; a tap anywhere else, Escape, or the text going
// away closes it. A screen reader meets it as a menu of named items whose press is the tap.
// While it shows it takes the keys, as a desktop's context menu does, and the text keeps the
// focus (and the soft keyboard): the arrows and Tab move a highlight along its items (which a
// screen reader is told has the focus), Return, Enter or Space picks the highlighted item, and
// Escape closes it, giving the focus back to the text.
class UIEditMenu : public QWidget {
    Q_OBJECT
public:
    // Lives in the window of the view it is shown for, and goes with that view.
    explicit UIEditMenu(QWidget* owner);
    ~UIEditMenu() override;

    // Shows the menu over the owner, pointing at `at` (in the owner's coordinates); nothing
    // without actions. Opened from the keyboard, its first item is highlighted.
    void showAt(const QPoint& at, bool fromKeyboard = false);
    // The highlighted item's action, or nullptr.
    [[nodiscard]] QAction* highlightedAction() const;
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
    // True when the key is the menu's.
    bool handleKey(const QKeyEvent* event);
    void highlight(int index);

    QPointer<QWidget> m_owner;
    QList<QWidget*> m_items;
    int m_arrowX = 0;
    int m_highlighted = -1;
    bool m_above = true;
};
