/*
 * Shows a job card in a collection view cell, over a background image instead of a plain white
 * card. The image view is created first, the card content is built into it, and configList passes
 * each job on to that content.
 */
#include "RVHomePageJobCycleCell.h"

#include "ConstraintMaker.h"
#include "ImageAssets.h"
#include "RVGradientButton.h"
#include "RVJobCardContent.h"
#include "UIImageView.h"
#include "UIView.h"

namespace {

constexpr int kCardSideInset = 10;

} // namespace

RVHomePageJobCycleCell::RVHomePageJobCycleCell(QWidget* parent)
    : UICollectionViewCell(kReuseIdentifier, parent),
      m_contaienrView(new UIImageView(ImageAssets::image(kCardImageName), this)) {
    UIView::setBackgroundColor(this, Qt::transparent);
    makeConstraints(m_contaienrView, [](ConstraintMaker& make) {
        // The card takes the cell's full height and is inset at the sides only: a cell 375 wide
        // gives a card of 355.
        make.top().bottom().equalToSuperview();
        make.left().equalToSuperview().offset(kCardSideInset);
        make.right().equalToSuperview().offset(-kCardSideInset);
    });
    m_content = std::make_unique<RVJobCardContent>(m_contaienrView);
    // The button belongs to the card content, so it can be connected only once that has been
    // built.
    connect(m_content->jobBtn(), &QAbstractButton::clicked, this, &RVHomePageJobCycleCell::clickJobBtn);
}

RVHomePageJobCycleCell::~RVHomePageJobCycleCell() = default;

void RVHomePageJobCycleCell::configList(const RVFindJobListItem& item) {
    m_content->configList(item);
}
