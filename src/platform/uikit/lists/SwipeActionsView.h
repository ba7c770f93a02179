#pragma once

#include "UIContextualAction.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

// The strip of swipe buttons under a row. The buttons stay put while the row slides over
// them: the strip is as wide as the part revealed, and shows its rightmost buttons first.
class SwipeActionsView : public QWidget {
    Q_OBJECT
public:
    SwipeActionsView(const UISwipeActionsConfiguration& configuration,
                     std::function<void(int index)> onAction, QWidget* parent = nullptr);

    [[nodiscard]] double totalWidth() const { return m_totalWidth; }
    [[nodiscard]] QAbstractButton* buttonAt(int index) const { return m_buttons[size_t(index)]; }
    [[nodiscard]] int count() const { return int(m_buttons.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QAbstractButton*> m_buttons;
    std::vector<double> m_widths;
    double m_totalWidth = 0;
};
