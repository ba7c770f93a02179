#include "UITableViewHeaderFooterView.h"

#include <QLabel>

UITableViewHeaderFooterView::UITableViewHeaderFooterView(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_reuseIdentifier(reuseIdentifier), m_contentView(new QWidget(this)) {
    setBackgroundColor(QColor(0xF7, 0xF7, 0xF7));
}

QLabel* UITableViewHeaderFooterView::textLabel() {
    if (!m_textLabel) {
        m_textLabel = new QLabel(m_contentView);
        QFont font = m_textLabel->font();
        font.setPixelSize(13);
        m_textLabel->setFont(font);
        QPalette palette = m_textLabel->palette();
        palette.setColor(QPalette::WindowText, QColor(0x6D, 0x6D, 0x72));
        m_textLabel->setPalette(palette);
        m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
        m_textLabel->show();
    }
    return m_textLabel;
}

void UITableViewHeaderFooterView::setBackgroundColor(const QColor& color) {
    setAutoFillBackground(color.alpha() > 0);
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void UITableViewHeaderFooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_contentView->setGeometry(rect());
    if (m_textLabel) {
        m_textLabel->setGeometry(15, 0, std::max(0, width() - 30), height());
    }
}
