/*
 * Wraps the job card in a table cell for the jobs list. The constructor builds the white
 * container, and the card content goes inside it; configList fills that content and keeps the
 * item, which a later button click passes to the block. fittingHeight repeats the constraint
 * insets in arithmetic, so the two must change together.
 */
#include "RVFindJobListCell.h"

#include "ConstraintMaker.h"
#include "RVGradientButton.h"
#include "RVJobCardContent.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIView.h"

namespace {

constexpr int kCardTop = 9;
constexpr int kCardSideInset = 16;
constexpr double kCardCornerRadius = 10;

} // namespace

RVFindJobListCell::RVFindJobListCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                     QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent), m_contaienrView(new UIImageView(contentView())) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setBackgroundColor(UIColorXXKit::commonBackgroundColor());
    UIView::setBackgroundColor(contentView(), UIColorXXKit::commonBackgroundColor());
    m_contaienrView->setBackgroundColor(Qt::white);
    m_contaienrView->setCornerRadius(kCardCornerRadius);
    makeConstraints(m_contaienrView, [](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(kCardTop);
        make.bottom().equalToSuperview();
        make.left().equalToSuperview().offset(kCardSideInset);
        make.right().equalToSuperview().offset(-kCardSideInset);
    });
    // The content is built into the container, so the container has to exist first, and jobBtn()
    // can only be connected after this.
    m_content = std::make_unique<RVJobCardContent>(m_contaienrView);
    connect(m_content->jobBtn(), &QAbstractButton::clicked, this, &RVFindJobListCell::clickJobBtn);
}

// Defined here because the header only forward-declares RVJobCardContent, and unique_ptr needs the
// complete type to delete it.
RVFindJobListCell::~RVFindJobListCell() = default;

void RVFindJobListCell::configList(const RVFindJobListItem& item) {
    // A copy is kept, so the click reports the job on display even if the list's data has since
    // been replaced.
    m_listItem = item;
    m_content->configList(item);
}

void RVFindJobListCell::clickJobBtn() {
    if (m_clickJobBtnBlock) {
        m_clickJobBtnBlock(m_listItem);
    }
}

double RVFindJobListCell::fittingHeight(double width) {
    // For a width of 375 the card is measured at 375 - 2 * 16 = 343, and the 9 above it is added.
    // Nothing is added below, as the card ends flush with the cell.
    return kCardTop + m_content->cardHeightForWidth(int(width) - 2 * kCardSideInset);
}
