/*
 * Keeps the content view filling the cell and stores the selected and highlighted flags without
 * changing how the cell looks.
 */
#include "UICollectionViewCell.h"

UICollectionViewCell::UICollectionViewCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionReusableView(reuseIdentifier, parent), m_contentView(new QWidget(this)) {
    m_contentView->setObjectName(QStringLiteral("contentView"));
}

void UICollectionViewCell::setSelected(bool selected) {
    m_selected = selected;
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
}

void UICollectionViewCell::prepareForReuse() {
    UICollectionReusableView::prepareForReuse();
    // Written straight to the field, so a subclass's setHighlighted does not run here; m_selected
    // keeps its value.
    m_highlighted = false;
}

void UICollectionViewCell::resizeEvent(QResizeEvent* event) {
    UICollectionReusableView::resizeEvent(event);
    m_contentView->setGeometry(rect());
}
