/*
 * Stacks a file's icon, name and size in one centred column and reports the height that column
 * needs. configIconName fills the three children and places them at once; later size changes reach
 * the same placing code through resizeEvent. nameHeight and sizeHeight feed both heightForWidth
 * and the placing, so the height asked for and the height used agree.
 */
#include "RVFileInfoView.h"

#include "AttributedLabel.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>

#include <algorithm>

RVFileInfoView::RVFileInfoView(QWidget* parent) : QWidget(parent) {
    setupViews();
}

void RVFileInfoView::setupViews() {
    m_fileTypeView = new UIImageView(this);
    m_nameLabel = new AttributedLabel(this);
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(16));
    m_nameLabel->setNumberOfLines(0);
    m_nameLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setFont(UIFontCustomFont::systemFontOfSize(14));
    m_sizeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette grey = m_sizeLabel->palette();
    grey.setColor(QPalette::WindowText, QColor(0x8E, 0x8E, 0x93));
    m_sizeLabel->setPalette(grey);
}

void RVFileInfoView::configIconName(const QImage& icon, const QString& name, const QString& size) {
    m_fileTypeView->setImage(icon);
    m_nameLabel->setText(name);
    m_sizeLabel->setText(size);
    updateGeometry();
    // New content can leave the view's size as it was, and then Qt sends no resize event. The
    // handler ignores its argument, so null will do.
    resizeEvent(nullptr);
}

int RVFileInfoView::nameHeight(int width) const {
    // A width of 345 leaves 345 - 30 = 315 for the text; the floor of 1 covers views of 30 or
    // less.
    const int labelWidth = std::max(1, width - 2 * kSideInset);
    return std::max(kMinLabelHeight, m_nameLabel->heightForWidth(labelWidth));
}

int RVFileInfoView::sizeHeight() const {
    return std::max(kMinLabelHeight, m_sizeLabel->sizeHint().height());
}

int RVFileInfoView::heightForWidth(int width) const {
    // Smallest result, with both labels at their floor: 60 + 12 + 15 + 8 + 15 = 110.
    return kIconSide + kNameTop + nameHeight(width) + kSizeTop + sizeHeight();
}

QSize RVFileInfoView::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : 345;
    return {width, heightForWidth(width)};
}

void RVFileInfoView::resizeEvent(QResizeEvent*) {
    const int w = width();
    m_fileTypeView->setGeometry((w - kIconSide) / 2, 0, kIconSide, kIconSide);
    const int nameTop = kIconSide + kNameTop;
    const int nameH = nameHeight(w);
    m_nameLabel->setGeometry(kSideInset, nameTop, std::max(1, w - 2 * kSideInset), nameH);
    m_sizeLabel->setGeometry(kSideInset, nameTop + nameH + kSizeTop, std::max(1, w - 2 * kSideInset),
                             sizeHeight());
}
