/*
 * Builds the views of a job card once, in the constructor, and refills them from a job each time
 * configList runs. The constraints form a chain from the title down to the date label, whose
 * bottom is tied to the card, so the text at the end decides how tall the card gets.
 * cardHeightForWidth adds up the same constants without running a layout, and reads the date
 * label's current text, so configList has to come before it. Tags are the exception to the fixed
 * set: they are deleted and made anew for each job.
 */
#include "RVJobCardContent.h"

#include "AttributedLabel.h"
#include "AttributedString.h"
#include "ConstraintMaker.h"
#include "RVFindJobListItem.h"
#include "RVGradientButton.h"
#include "RVJobTagView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLabel>
#include <QPainter>

namespace {

// One line, cut at its end with an ellipsis when it does not fit.
class OneLineLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Only the drawn string is shortened; text() still returns the full title. The cut is worked
    // out at each paint from the current width, so a resize needs no extra step.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
};

// The label's own palette is copied, changed in one role and set back, so its other colours stay
// as they were.
void styleLabel(QLabel* label, const QFont& font, const QColor& color) {
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// These distances serve both the constraints and the sum in cardHeightForWidth. One that is added
// or used differently in the first must be carried over to the second, or the computed height
// drifts from the laid-out one.
constexpr int kTitleTop = 16;
constexpr int kTitleHeight = 20;
constexpr int kTitleRightInset = 56;
constexpr int kPriceTop = 8;
constexpr int kPriceHeight = 16;
// The pay's 16-point font is taller than its 16-point line: the label reaches this far above
// and below the line so the text is not cut, and its neighbours still measure from the line.
constexpr int kPriceOverflow = 4;
// Negative, so the button starts 2 above the bottom of the pay line.
constexpr int kButtonOverPriceBottom = -2;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 28;
constexpr int kRuleTop = 15;
constexpr double kRuleHeight = 0.5;
constexpr int kDateTop = 13;
constexpr int kDateMinHeight = 16;
constexpr int kDateBottom = 13;
constexpr int kTagTop = 10;
constexpr int kTagSpacing = 5;
constexpr int kTagHeight = 16;

const QString kSalesTag = QStringLiteral("销售");
const QString kUrgentTag = QStringLiteral("急招");

} // namespace

RVJobCardContent::RVJobCardContent(QWidget* card)
    : m_card(card), m_titleLabel(new OneLineLabel(card)), m_limitLabel(new QLabel(card)),
      m_priceLabel(new AttributedLabel(card)), m_jobBtn(new RVGradientButton(card)),
      m_rule(new QWidget(card)), m_dateLabel(new QLabel(card)) {
    styleLabel(m_titleLabel, UIFontCustomFont::boldSystemFontOfSize(16), UIColorXXKit::textBlackColor());
    makeConstraints(m_titleLabel, [](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(kTitleTop);
        make.left().equalToSuperview().offset(kInset);
        // Keeps the title clear of the limit label, which sits at the right edge on the same line
        // and has no constraint to the title's right side.
        make.right().equalToSuperview().offset(-kTitleRightInset);
        make.height().equalTo(kTitleHeight);
    });

    styleLabel(m_limitLabel, UIFontCustomFont::systemFontOfSize(12), UIColorXXKit::textBlackColor());
    makeConstraints(m_limitLabel, [this](ConstraintMaker& make) {
        make.right().equalToSuperview().offset(-kInset);
        make.centerY().equalTo(m_titleLabel);
    });

    makeConstraints(m_priceLabel, [this](ConstraintMaker& make) {
        // The title ends at 16 + 20 = 36, so the pay line runs from 44 to 60, while the label with
        // its overflow runs from 40 to 64.
        make.top().equalTo(m_titleLabel, ConstraintAttribute::Bottom).offset(kPriceTop - kPriceOverflow);
        make.left().equalTo(m_titleLabel);
        make.height().equalTo(kPriceHeight + 2 * kPriceOverflow);
    });

    m_jobBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(13));
    makeConstraints(m_jobBtn, [this](ConstraintMaker& make) {
        // Takes the overflow off again: 64 - 2 - 4 = 58, which is 2 above the pay line's bottom at
        // 60. The button then ends at 86.
        make.top()
            .equalTo(m_priceLabel, ConstraintAttribute::Bottom)
            .offset(kButtonOverPriceBottom - kPriceOverflow);
        make.right().equalToSuperview().offset(-kInset);
        make.width().equalTo(kButtonWidth);
        make.height().equalTo(kButtonHeight);
    });

    UIView::setBackgroundColor(m_rule, UIColorXXKit::tableViewSeparatorColor());
    makeConstraints(m_rule, [this](ConstraintMaker& make) {
        make.top().equalTo(m_jobBtn, ConstraintAttribute::Bottom).offset(kRuleTop);
        make.left().equalToSuperview().offset(kInset);
        make.right().equalToSuperview().offset(-kInset);
        make.height().equalTo(kRuleHeight);
    });

    styleLabel(m_dateLabel, UIFontCustomFont::systemFontOfSize(12), UIColorXXKit::textDarkGrayColor());
    m_dateLabel->setWordWrap(true);
    makeConstraints(m_dateLabel, [this](ConstraintMaker& make) {
        // Measured from the rule's top, so the rule's half unit of height never enters the sum: 86
        // + 15 + 13 = 114.
        make.top().equalTo(m_rule, ConstraintAttribute::Top).offset(kDateTop);
        make.left().equalTo(m_titleLabel);
        make.right().equalToSuperview().offset(-kInset);
        make.height().greaterThanOrEqualTo(kDateMinHeight);
        make.bottom().equalToSuperview().offset(-kDateBottom);
    });
}

// Both salaries go into one arg call, which fills the two places in a single pass, so a percent
// sign inside a value is not taken for a placeholder. Salaries 100 and 200 with a commission give
// "100-200元/天+提成".
AttributedString RVJobCardContent::priceText(const QString& minSalary, const QString& maxSalary,
                                             bool isPercent) {
    AttributedStringBuilder builder;
    builder.append(QStringLiteral("%1-%2").arg(minSalary, maxSalary))
        .font(UIFontCustomFont::kxRegularOfSize(16))
        .color(UIColorXXKit::mainPrimary());
    builder.append(QStringLiteral("元/天"))
        .font(UIFontCustomFont::systemFontOfSize(12))
        .color(UIColorXXKit::textBlackColor());
    if (isPercent) {
        builder.append(QStringLiteral("+提成"))
            .font(UIFontCustomFont::systemFontOfSize(12))
            .color(UIColorXXKit::textBlackColor());
    }
    return builder.build();
}

void RVJobCardContent::configList(const RVFindJobListItem& item) {
    // The card's direct children are the only record of the tags, so every RVJobTagView placed
    // straight on the card goes, whoever added it. They are deleted at once, not later, so old and
    // new tags never stand on the card together.
    for (RVJobTagView* tag : m_card->findChildren<RVJobTagView*>(Qt::FindDirectChildrenOnly)) {
        delete tag;
    }
    RVJobTagView* salesTag = nullptr;
    if (item.job_type == RVFindJobListItem::kSalesJobType) {
        salesTag = addTag(kSalesTag, nullptr);
    }
    // With no sales tag, salesTag is null and the urgent tag takes the first place under the pay.
    if (item.is_urgent) {
        addTag(kUrgentTag, salesTag);
    }
    m_titleLabel->setText(item.title);
    m_priceLabel->setAttributedText(priceText(item.min_salary, item.max_salary, item.is_percent));
    m_limitLabel->setText(QStringLiteral("限%1人").arg(RVFindJobListItem::leadingInteger(item.need_num)));
    m_dateLabel->setText(item.job_time_describe + item.job_addr);
    m_jobBtn->setEnabled(item.isOpen());
    m_jobBtn->setTitle(item.isOpen() ? QStringLiteral("我要接单") : QStringLiteral("已结单"));
    // Reached by Tab apart from its row, the button says whose job it takes.
    m_jobBtn->setAccessibleDescription(item.title);
    UIView::setNeedsLayout(m_card);
}

// Places a tag to the right of the given one, or at the start of the tag line when after is null.
// The card owns the tag, and the next configList deletes it, so the returned pointer must not be
// kept.
RVJobTagView* RVJobCardContent::addTag(const QString& title, QWidget* after) {
    auto* tag = new RVJobTagView(m_card);
    tag->configView(title);
    makeConstraints(tag, [this, after](ConstraintMaker& make) {
        if (after) {
            make.centerY().equalTo(after);
            make.left().equalTo(after, ConstraintAttribute::Right).offset(kTagSpacing);
        } else {
            // 64 + 10 - 4 = 70, so a tag of height 16 ends at 86, level with the button. That is
            // why tags add nothing to the card's height.
            make.top().equalTo(m_priceLabel, ConstraintAttribute::Bottom).offset(kTagTop - kPriceOverflow);
            make.left().equalTo(m_titleLabel);
        }
        make.height().equalTo(kTagHeight);
    });
    // A child made after its parent is already on screen stays hidden until it is shown.
    tag->show();
    return tag;
}

// A date text of one line, up to 16 high, gives 16 + 20 + 8 + 16 - 2 + 28 + 15 + 13 + 16 + 13 =
// 143; each further line adds its own height.
int RVJobCardContent::cardHeightForWidth(int cardWidth) const {
    const int textWidth = cardWidth - 2 * kInset;
    // The lower bound of 1 keeps a card narrower than its two insets from asking for a height at a
    // negative width.
    const int dateHeight = std::max(kDateMinHeight, m_dateLabel->heightForWidth(std::max(1, textWidth)));
    return kTitleTop + kTitleHeight + kPriceTop + kPriceHeight + kButtonOverPriceBottom + kButtonHeight +
           kRuleTop + kDateTop + dateHeight + kDateBottom;
}
