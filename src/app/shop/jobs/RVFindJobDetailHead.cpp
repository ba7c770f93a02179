/*
 * Draws the job above the form: title, pay, a line with places, time and address, a grey box with
 * the description, a band and the heading of the form. Constraints place the views, while
 * heightForWidth adds up the same distances to tell the owner how tall the header must be, so a
 * change to one has to be made in the other. The box is the part whose height is set explicitly;
 * boxHeightForWidth serves both its constraint and the total.
 */
#include "RVFindJobDetailHead.h"

#include "AttributedLabel.h"
#include "AttributedString.h"
#include "ConstraintMaker.h"
#include "RVFindJobDetailItem.h"
#include "RVFindJobListItem.h"
#include "RVJobCardContent.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"

#include <QLabel>

namespace {

constexpr int kInset = 16;
constexpr int kTitleTop = 10;
constexpr int kTitleMinHeight = 20;
constexpr int kPriceTop = 10;
constexpr int kPriceHeight = 16;
// Room above and below the pay's line for its 16-point font (see the job card).
constexpr int kPriceOverflow = 4;
constexpr int kDateTop = 9;
constexpr int kDateMinHeight = 16;
constexpr int kBoxTop = 14;
constexpr int kBoxInset = 15;
constexpr int kBoxTitleTop = 16;
constexpr int kBoxTitleMinHeight = 18;
constexpr int kBoxInfoTop = 9;
constexpr int kBoxInfoMinHeight = 17;
// Like kSectionBottom, this space has no constraint of its own; it exists only as a term in the
// height sums.
constexpr int kBoxInfoBottom = 20;
constexpr int kBandTop = 20;
constexpr int kBandHeight = 10;
constexpr int kSectionTop = 18;
constexpr int kSectionHeight = 20;
constexpr int kSectionBottom = 5;

// Makes a label in the given font and colour. Wrapping is on so that a long title or date line
// grows downwards, which the minimum heights in the constraints allow for.
QLabel* makeLabel(QWidget* parent, const QFont& font, const QColor& color) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

// Applies the same minimum as the constraints to a measured height. It also covers the -1 that Qt
// reports for a widget without a height for a width.
int atLeast(int minimum, int height) {
    return std::max(minimum, height);
}

} // namespace

// The box is the parent of its title and text, so it has to be declared before them: members are
// initialised in the order of their declaration.
RVFindJobDetailHead::RVFindJobDetailHead(QWidget* parent)
    : QWidget(parent), m_titleLabel(makeLabel(this, UIFontCustomFont::boldSystemFontOfSize(16),
                                              UIColorXXKit::textBlackColor())),
      m_priceLabel(new AttributedLabel(this)),
      m_dateLabel(makeLabel(this, UIFontCustomFont::systemFontOfSize(12), UIColorXXKit::textDarkGrayColor())),
      m_box(new UIImageView(this)), m_containerTitleLabel(new QLabel(m_box)),
      m_containerInfoLabel(new AttributedLabel(m_box)), m_band(new QWidget(this)),
      m_sectionLabel(
          makeLabel(this, UIFontCustomFont::boldSystemFontOfSize(16), UIColorXXKit::textBlackColor())) {
    UIView::setBackgroundColor(this, Qt::white);
    makeConstraints(m_titleLabel, [](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(kTitleTop);
        make.left().equalToSuperview().offset(kInset);
        make.right().equalToSuperview().offset(-kInset);
        make.height().greaterThanOrEqualTo(kTitleMinHeight);
    });
    makeConstraints(m_priceLabel, [this](ConstraintMaker& make) {
        // The pay label starts 4 higher and is 8 taller than its line, and the date moves up by 4
        // in return. So 6 + 24 + 5 takes the same 35 as 10 + 16 + 9, the figures used in
        // heightForWidth.
        make.top().equalTo(m_titleLabel, ConstraintAttribute::Bottom).offset(kPriceTop - kPriceOverflow);
        make.left().equalTo(m_titleLabel);
        make.right().equalToSuperview().offset(-kInset);
        make.height().equalTo(kPriceHeight + 2 * kPriceOverflow);
    });
    makeConstraints(m_dateLabel, [this](ConstraintMaker& make) {
        make.top().equalTo(m_priceLabel, ConstraintAttribute::Bottom).offset(kDateTop - kPriceOverflow);
        make.left().equalTo(m_titleLabel);
        make.right().equalToSuperview().offset(-kInset);
        make.height().greaterThanOrEqualTo(kDateMinHeight);
    });

    // The cast fits because the constructor itself made the box as a UIImageView.
    auto* box = static_cast<UIImageView*>(m_box);
    box->setBackgroundColor(UIColorXXKit::commonBackgroundColor());
    box->setCornerRadius(10);
    // Set before the box gets its height below, since boxHeightForWidth measures this title.
    m_containerTitleLabel->setText(QStringLiteral("兼职描述"));
    makeConstraints(m_containerTitleLabel, [](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(kBoxTitleTop);
        make.left().equalToSuperview().offset(kBoxInset);
        make.height().greaterThanOrEqualTo(kBoxTitleMinHeight);
    });
    m_containerInfoLabel->setNumberOfLines(0);
    makeConstraints(m_containerInfoLabel, [this](ConstraintMaker& make) {
        make.top().equalTo(m_containerTitleLabel, ConstraintAttribute::Bottom).offset(kBoxInfoTop);
        make.left().equalToSuperview().offset(kBoxInset);
        make.right().equalToSuperview().offset(-kBoxInset);
        make.height().greaterThanOrEqualTo(kBoxInfoMinHeight);
    });
    makeConstraints(m_box, [this](ConstraintMaker& make) {
        make.top().equalTo(m_dateLabel, ConstraintAttribute::Bottom).offset(kBoxTop);
        make.left().equalToSuperview().offset(kInset);
        make.right().equalToSuperview().offset(-kInset);
        // A starting value from the width at construction; updateBoxHeight replaces it when the
        // width or the description changes.
        make.height().equalTo(boxHeightForWidth(width()));
    });

    UIView::setBackgroundColor(m_band, UIColorXXKit::commonBackgroundColor());
    makeConstraints(m_band, [this](ConstraintMaker& make) {
        make.top().equalTo(m_box, ConstraintAttribute::Bottom).offset(kBandTop);
        make.left().right().equalToSuperview();
        make.height().equalTo(kBandHeight);
    });

    m_sectionLabel->setText(QStringLiteral("接单信息"));
    makeConstraints(m_sectionLabel, [this](ConstraintMaker& make) {
        make.top().equalTo(m_band, ConstraintAttribute::Bottom).offset(kSectionTop);
        make.left().equalToSuperview().offset(kInset);
        make.height().equalTo(kSectionHeight);
    });
}

// Fills in the texts and refits the box, but does not resize the header itself. The caller has to
// do that afterwards with heightForWidth, as the new texts may wrap to more lines.
void RVFindJobDetailHead::reloadHead(const RVFindJobDetailItem& item) {
    m_titleLabel->setText(item.title);
    m_priceLabel->setAttributedText(
        RVJobCardContent::priceText(item.min_salary, item.max_salary, item.is_percent));
    // The two texts go in through one call of arg, so a "%3" inside the time description is not
    // taken for the place of the address.
    m_dateLabel->setText(QStringLiteral("限%1人·%2%3")
                             .arg(RVFindJobListItem::leadingInteger(item.need_num))
                             .arg(item.job_time_describe, item.job_addr));
    m_containerInfoLabel->setAttributedText(AttributedStringBuilder()
                                                .append(item.job_describe)
                                                .font(UIFontCustomFont::systemFontOfSize(13))
                                                .color(UIColorXXKit::textDarkGrayColor())
                                                .build());
    updateBoxHeight();
}

void RVFindJobDetailHead::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Another width wraps the description differently, so the box needs a new height.
    updateBoxHeight();
}

// Height of the box in a header of the given width. At 375 the description has 375 - 32 - 30 = 313
// to wrap in. With both texts at their minimum the result is 16 + 18 + 9 + 17 + 20 = 80.
int RVFindJobDetailHead::boxHeightForWidth(int width) const {
    // Kept at 1 or more because a header that has not been sized yet may be narrower than its
    // insets.
    const int infoWidth = std::max(1, width - 2 * kInset - 2 * kBoxInset);
    // The box title does not wrap, so its size hint is enough; only the description is measured
    // against the width.
    const int titleHeight = atLeast(kBoxTitleMinHeight, m_containerTitleLabel->sizeHint().height());
    const int infoHeight = atLeast(kBoxInfoMinHeight, m_containerInfoLabel->heightForWidth(infoWidth));
    return kBoxTitleTop + titleHeight + kBoxInfoTop + infoHeight + kBoxInfoBottom;
}

void RVFindJobDetailHead::updateBoxHeight() {
    const int height = boxHeightForWidth(width());
    updateConstraints(m_box, [height](ConstraintMaker& make) { make.height().equalTo(height); });
}

// Works for a width the header does not have yet, which lets the owner ask before resizing it.
// Title and date wrap within the width less 32, so 343 at 375. With the texts at their minimum and
// the box at 80, the total is 248.
int RVFindJobDetailHead::heightForWidth(int width) const {
    const int textWidth = std::max(1, width - 2 * kInset);
    const int titleHeight = atLeast(kTitleMinHeight, m_titleLabel->heightForWidth(textWidth));
    const int dateHeight = atLeast(kDateMinHeight, m_dateLabel->heightForWidth(textWidth));
    // The pay counts with its plain 16 and full gaps, since the extra room of its label cancels
    // out.
    return kTitleTop + titleHeight + kPriceTop + kPriceHeight + kDateTop + dateHeight + kBoxTop +
           boxHeightForWidth(width) + kBandTop + kBandHeight + kSectionTop + kSectionHeight + kSectionBottom;
}
