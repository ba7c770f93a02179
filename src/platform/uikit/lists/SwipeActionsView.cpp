/*
 * Builds one coloured button per swipe action and fixes their widths in the constructor; each
 * resize then lays them out from the right edge. Buttons, widths and configured actions share one
 * index, which a click passes to onAction.
 */
#include "SwipeActionsView.h"

#include <QFontMetrics>
#include <QPushButton>

#include <cmath>

namespace {

const QColor kDestructiveRed(0xFF, 0x3B, 0x30);
const QColor kNormalGrey(0xC7, 0xC7, 0xCC);
constexpr double kTitlePadding = 30;

} // namespace

SwipeActionsView::SwipeActionsView(const UISwipeActionsConfiguration& configuration,
                                   std::function<void(int index)> onAction, QWidget* parent)
    : QWidget(parent) {
    for (size_t i = 0; i < configuration.actions.size(); ++i) {
        const UIContextualAction& action = configuration.actions[i];
        auto* button = new QPushButton(action.title, this);
        QColor color = action.backgroundColor;
        if (!color.isValid()) {
            // An action without a valid colour gets one by its style.
            color = action.style == UIContextualActionStyle::Destructive ? kDestructiveRed : kNormalGrey;
        }
        button->setFlat(true);
        button->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:white;border:none;font-size:15px;}")
                .arg(color.name(QColor::HexArgb)));
        // A width of 0 or less means measuring the title: text 34 wide gives 64 with the padding.
        const double width =
            action.width > 0 ? action.width
                             : QFontMetrics(button->font()).horizontalAdvance(action.title) + kTitlePadding;
        connect(button, &QPushButton::clicked, this, [onAction, index = int(i)] { onAction(index); });
        m_buttons.push_back(button);
        m_widths.push_back(width);
        m_totalWidth += width;
    }
}

void SwipeActionsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Index 0 sits at the right edge; the strip's left part is cut off while partly revealed.
    double right = width();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const double left = right - m_widths[i];
        // With widths 80 and 60 in a strip 100 wide, the first spans 20 to 100 and the second -40
        // to 20, so only its last 20 pixels show.
        m_buttons[i]->setGeometry(int(std::lround(left)), 0, int(std::lround(right - left)), height());
        right = left;
    }
}
