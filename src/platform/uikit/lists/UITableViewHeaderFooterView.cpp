/*
 * Keeps a content view stretched over the whole widget and creates the title label inside it only
 * when textLabel() is first called.
 */
#include "UITableViewHeaderFooterView.h"

#include "WidgetColors.h"

#include <QLabel>

UITableViewHeaderFooterView::UITableViewHeaderFooterView(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier), m_contentView(new QWidget(this)) {
    setBackgroundColor(QColor(0xF7, 0xF7, 0xF7));
}

QLabel* UITableViewHeaderFooterView::textLabel() {
    if (!m_textLabel) {
        m_textLabel = makeLabel(m_contentView, 13, QColor(0x6D, 0x6D, 0x72));
        // The label keeps 15 pixels free on both sides; a view 20 wide would give -10, so the
        // width stops at 0.
        m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
        m_textLabel->show();
    }
    return m_textLabel;
}

void UITableViewHeaderFooterView::setBackgroundColor(const QColor& color) {
    setFillColor(this, color);
}

void UITableViewHeaderFooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_contentView->setGeometry(rect());
    if (m_textLabel) {
        m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
    }
}
