/*
 * Builds the head of the page once in the constructor, then separates content from layout:
 * reloadHeadView writes the stored account into the labels, and resizeEvent places every child by
 * arithmetic from the current width. Because the balance pill and the figures are sized from their
 * text, each reload ends by running the layout again. Taps on the areas, arrows and pill go
 * through small methods that run whichever block the page has set. The seven figures live in one
 * list whose order ties together creation, text and layout.
 */
#include "RVMineHeadInfoView.h"

#include "AttributedLabel.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVAccountManager.h"
#include "RVButton.h"
#include "RVMineViews.h"
#include "RVRoundedBoxView.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIGestureRecognizer.h"
#include "UIImageView.h"
#include "UITapGestureRecognizer.h"

#include <QLabel>
#include <QRegularExpression>

#include <algorithm>

namespace {
constexpr int kCardHeight = 250;
constexpr int kArrowWidth = 6;
constexpr int kArrowRightInset = 16;
constexpr int kArrowButtonSide = 44;
constexpr int kCardOverlap = 19;
constexpr int kBoxHeight = 66;
constexpr int kPillHeight = 22;
// The pill's width beyond its amount text: 8 points before the amount label and 47 after it, as
// resizeEvent lays them out.
constexpr int kPillExtra = 55;

bool tallLayout() {
    return DeviceProfile::current().hasBottomInset();
}

// Gives a plain view a tap and the matching accessible button.
void makeTappable(QWidget* view, const QString& name, const std::function<void()>& tap) {
    // The lambda copies tap, because the parameter is only a reference to the caller's function
    // and the tap comes long after this call has returned.
    addGestureRecognizer(view, new UITapGestureRecognizer([tap](UIGestureRecognizer*) { tap(); }));
    view->setAccessibleName(name);
    UIAccessibility::setRole(view, QAccessible::Button, tap);
}
} // namespace

RVMineHeadInfoView::RVMineHeadInfoView(QWidget* parent) : QWidget(parent) {
    m_backgroundView = new UIImageView(ImageAssets::image(QStringLiteral("icon_mine_top_bg")), this);

    m_userArea = new QWidget(this);
    makeTappable(m_userArea, QStringLiteral("个人信息"), [this] { clickUserInfoView(); });
    m_avatarView = new UIImageView(m_userArea);
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    // Half of the 66-point side that resizeEvent gives the avatar, which makes it a circle; the
    // ring uses the same radius. Change the three together.
    m_avatarView->setCornerRadius(33);
    m_avatarRing = new RVRoundedBoxView(m_avatarView, 33);
    m_avatarRing->setBorder(3, QColor(0x79, 0x00, 0x1B, 26));
    // The ring covers the whole avatar, so it lets presses through to the views below it.
    m_avatarRing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nameLabel = RVMineViews::label(m_userArea, UIFontCustomFont::systemFontOfSize(18), Qt::white);
    m_withdrawBtn = new RVButton(m_userArea);
    m_withdrawBtn->setCornerRadius(kPillHeight / 2.0);
    m_withdrawBtn->setBorder(0.5, QColor(255, 255, 255, 153));
    connect(m_withdrawBtn, &RVButton::clicked, this, &RVMineHeadInfoView::clickWithdrawBtn);
    m_amountLabel = new AttributedLabel(m_withdrawBtn);
    // The pill's texts are separate labels lying on the button; they let presses through so that
    // the button itself gets the click.
    m_amountLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_amountSeperateLineView =
        new UIImageView(ImageAssets::image(QStringLiteral("icon_line")), m_withdrawBtn);
    m_amountTitleLabel = RVMineViews::label(m_withdrawBtn, UIFontCustomFont::systemFontOfSize(13),
                                            QColor(0xFF, 0xFF, 0x00), QStringLiteral("提现"));
    m_amountTitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_card = new QWidget(this);
    RVMineViews::fill(m_card, Qt::white);
    m_prizeTitle = RVMineViews::label(m_card, UIFontCustomFont::systemFontOfSize(16),
                                      UIColorXXKit::textBlackColor(), QStringLiteral("推广订单"));
    m_promoteTitle = RVMineViews::label(m_card, UIFontCustomFont::systemFontOfSize(16),
                                        UIColorXXKit::textBlackColor(), QStringLiteral("我的推广"));
    m_prizeArrow = new RVButton(m_card);
    m_prizeArrow->setImageNamed(QStringLiteral("btn_cell_accessory_view_normal"));
    m_prizeArrow->setAccessibleName(QStringLiteral("推广订单详情"));
    connect(m_prizeArrow, &RVButton::clicked, this, &RVMineHeadInfoView::tapPrizeView);
    m_promoteArrow = new RVButton(m_card);
    m_promoteArrow->setImageNamed(QStringLiteral("btn_cell_accessory_view_normal"));
    m_promoteArrow->setAccessibleName(QStringLiteral("我的推广详情"));
    connect(m_promoteArrow, &RVButton::clicked, this, &RVMineHeadInfoView::tapPromoteView);
    // The bonus box must be made before the promotion box: makeBox appends to m_figures, and the
    // texts and layout rely on indices 0 to 2 being the bonus figures and 3 to 6 the promotion
    // ones.
    m_prizeBox = makeBox(
        m_card, UIColorXXKit::colorWithHexString(QStringLiteral("FFF3F6")),
        QStringLiteral("icon_common_line_red"), 3, [this] { tapPrizeView(); }, QStringLiteral("推广订单"));
    m_promoteBox = makeBox(
        m_card, UIColorXXKit::colorWithHexString(QStringLiteral("F7F9FF")),
        QStringLiteral("icon_common_line_blue"), 4, [this] { tapPromoteView(); }, QStringLiteral("我的推广"));
    // All children must exist by now, since resizeEvent uses them without checks. Resizing a
    // widget that is not yet shown does not lay it out at once; the layout call at the end of
    // reloadHeadView does.
    resize(DeviceProfile::current().screenWidth, headHeight());
    reloadHeadView();
}

// The arrow's 6 points end 16 inside the card's right edge, centred on `centreY`; its 44-point
// button, centred on it, would reach 3 points past the window's edge, where a tap or a screen
// reader's press falls outside the window: the button ends at the edge and draws the arrow off
// its centre.
void RVMineHeadInfoView::placeArrow(RVButton* arrow, int centreY) {
    const int width = m_card->width();
    // For a card 375 wide the arrow's centre is at 375 - 16 - 3 = 356. A centred button would
    // start at 334 and end at 378, so left becomes 331 and the button ends at 375.
    const int arrowCentre = width - kArrowRightInset - kArrowWidth / 2;
    const int left = std::min(arrowCentre - kArrowButtonSide / 2, width - kArrowButtonSide);
    arrow->setGeometry(left, centreY - kArrowButtonSide / 2, kArrowButtonSide, kArrowButtonSide);
    const int shift = arrowCentre - (left + kArrowButtonSide / 2);
    // The image is centred in what the inset leaves, so a left inset moves it by only half its
    // size, hence the doubling: at width 375 the shift is 356 - 353 = 3 and the inset 6.
    arrow->setImageEdgeInsets(UIEdgeInsets{0, 2.0 * shift, 0, 0});
}

RVRoundedBoxView* RVMineHeadInfoView::makeBox(QWidget* card, const QColor& color, const QString& divider,
                                              int count, Block tap, const QString& name) {
    auto* box = new RVRoundedBoxView(card, 10);
    box->setFillColor(color);
    makeTappable(box, name, tap);
    for (int i = 0; i < count; ++i) {
        auto* label = new AttributedLabel(box);
        label->setNumberOfLines(0);
        label->setAlignment(Qt::AlignHCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Both boxes append to the same two lists. A box of n figures adds n labels but n - 1
        // dividers, so the two boxes give 3 + 4 = 7 labels and 2 + 3 = 5 dividers.
        m_figures << label;
        if (i > 0) {
            m_dividers << new UIImageView(ImageAssets::image(divider), box);
        }
    }
    return box;
}

int RVMineHeadInfoView::headHeight() {
    // The background height less the overlap is the card's top edge, so the head ends with the
    // card: 194 - 19 + 250 = 425, or 170 - 19 + 250 = 401. The heights 194 and 170 are repeated in
    // resizeEvent and must stay equal to those.
    return (tallLayout() ? 194 : 170) - kCardOverlap + kCardHeight;
}

qint64 RVMineHeadInfoView::leadingInteger(const QString& text) {
    // "12人" gives 12, " -3" gives -3 and "3.9" gives 3. Without leading digits nothing is captured
    // and the conversion gives 0, as it does for a number too large for 64 bits.
    static const QRegularExpression leading(QStringLiteral("^\\s*[-+]?\\d+"));
    return leading.match(text).captured().toLongLong();
}

AttributedString RVMineHeadInfoView::figureText(const QString& value, const QString& caption) {
    return AttributedStringBuilder()
        .append(value + QChar(QChar::LineSeparator))
        .font(UIFontCustomFont::kxRegularOfSize(17))
        .color(UIColorXXKit::textBlackColor())
        .append(caption)
        .font(UIFontCustomFont::systemFontOfSize(12))
        .color(UIColorXXKit::textBlackColor())
        .lineSpacing(8)
        .build();
}

void RVMineHeadInfoView::reloadHeadView() {
    const auto account = RVAccountManager::currentAccount();
    // Without an account the head is drawn from a default one. It is a named local so that the
    // reference below stays valid to the end of the method.
    const RVAccount empty;
    const RVAccount& shown = account ? *account : empty;
    m_avatarView->setImageWithURL(QUrl(shown.avatarUrl), RVMineViews::placeholderImage());
    m_nameLabel->setText(shown.nickname);
    const QString balance = RVMineViews::displayAmount(shown.amount);
    m_amountLabel->setAttributedText(AttributedStringBuilder()
                                         .append(QStringLiteral("余额"))
                                         .font(UIFontCustomFont::systemFontOfSize(13))
                                         .color(Qt::white)
                                         .append(QStringLiteral("¥%1").arg(balance))
                                         .font(UIFontCustomFont::kxRegularOfSize(15))
                                         .color(Qt::white)
                                         .build());
    // The amount and "提现" are child labels, not the button's own text, so the button needs a name
    // that says both.
    m_withdrawBtn->setAccessibleName(QStringLiteral("余额¥%1，提现").arg(balance));
    // Same order as kCaptions and m_figures. The loop below runs to the size of m_figures, so a
    // further label made by makeBox needs an entry in both arrays, or the loop reads past their
    // ends.
    const QString figures[] = {
        RVMineViews::displayAmount(shown.totalAmount),
        RVMineViews::displayAmount(shown.amountArrive),
        RVMineViews::displayAmount(shown.amountNotArrive),
        QString::number(leadingInteger(shown.totalOrder)),
        QString::number(leadingInteger(shown.totalShare)),
        QString::number(leadingInteger(shown.totalBrowse)),
        QString::number(leadingInteger(shown.totalOrderPerson)),
    };
    static const char* const kCaptions[] = {"总奖金",   "已到账",   "未到账",  "总单数",
                                            "分享次数", "浏览次数", "下单人数"};
    for (int i = 0; i < m_figures.size(); ++i) {
        m_figures[i]->setAttributedText(figureText(figures[i], QString::fromUtf8(kCaptions[i])));
    }
    // New text changes the pill's width and the figures' heights while the widget's size stays the
    // same, so no resize event would come. The handler does not use its event, which is why null
    // is allowed.
    resizeEvent(nullptr);
}

void RVMineHeadInfoView::resizeEvent(QResizeEvent*) {
    const int width = this->width();
    const int backgroundHeight = tallLayout() ? 194 : 170;
    m_backgroundView->setGeometry(0, 0, width, backgroundHeight);
    m_userArea->setGeometry(0, tallLayout() ? 82 : 58, width, 66);
    m_avatarView->setGeometry(20, 0, 66, 66);
    // The ring is a child of the avatar, so it takes the avatar's own rectangle from 0, 0 and not
    // its position in the user area.
    m_avatarRing->setGeometry(m_avatarView->rect());
    m_nameLabel->setGeometry(20 + 66 + 10, 7, width - 96 - 20, 21);
    // With an amount text 80 wide the pill is 135: the label spans 8 to 88, the separator stands
    // at 93 and "提现" ends at 128.
    const int pillWidth = m_amountLabel->sizeHint().width() + kPillExtra;
    m_withdrawBtn->setGeometry(96, 7 + 21 + 8, pillWidth, kPillHeight);
    m_amountLabel->setGeometry(8, 1, pillWidth - 8 - 47, kPillHeight - 2);
    m_amountSeperateLineView->setGeometry(pillWidth - 41 - 1, (kPillHeight - 18) / 2, 1, 18);
    m_amountTitleLabel->adjustSize();
    m_amountTitleLabel->setGeometry(pillWidth - 7 - m_amountTitleLabel->width(), 0,
                                    m_amountTitleLabel->width(), kPillHeight);

    m_card->setGeometry(0, backgroundHeight - kCardOverlap, width, kCardHeight);
    m_prizeTitle->setGeometry(16, 20, 120, 20);
    placeArrow(m_prizeArrow, 20 + 10);
    m_prizeBox->setGeometry(16, 20 + 20 + 12, width - 32, kBoxHeight);
    // The bonus box spans 52 to 118, so this title starts at 146 and its box spans 178 to 244,
    // inside the card's 250.
    const int promoteTop = 20 + 20 + 12 + kBoxHeight + 28;
    m_promoteTitle->setGeometry(16, promoteTop, 120, 20);
    placeArrow(m_promoteArrow, promoteTop + 10);
    m_promoteBox->setGeometry(16, promoteTop + 20 + 12, width - 32, kBoxHeight);

    // The first three figures fill the bonus box, the other four the promotion box.
    const struct {
        QWidget* box;
        qsizetype first;
        qsizetype count;
    } rows[] = {{m_prizeBox, 0, 3}, {m_promoteBox, 3, 4}};
    int divider = 0;
    for (const auto& row : rows) {
        // The cell stays fractional so that rounding does not add up: a box 343 wide with four
        // figures has cells of 85.75, starting at 0, 85, 171 and 257.
        const double cell = double(row.box->width()) / double(row.count);
        for (qsizetype i = 0; i < row.count && row.first + i < m_figures.size(); ++i) {
            AttributedLabel* label = m_figures[row.first + i];
            const int textHeight = label->heightForWidth(int(cell));
            label->setGeometry(int(double(i) * cell), (kBoxHeight - textHeight) / 2, int(cell), textHeight);
            if (i > 0) {
                // The index runs on across both rows, in the order makeBox created the dividers: 0
                // and 1 in the bonus box, 2 to 4 in the promotion box.
                m_dividers[divider++]->setGeometry(int(double(i) * cell), (kBoxHeight - 38) / 2, 1, 38);
            }
        }
    }
}

void RVMineHeadInfoView::call(const Block& block) {
    // A block the page has not set is empty, and calling an empty std::function throws, so such a
    // tap does nothing.
    if (block) {
        block();
    }
}

void RVMineHeadInfoView::clickUserInfoView() {
    call(m_clickUserInfoBlock);
}

void RVMineHeadInfoView::clickWithdrawBtn() {
    call(m_clickWithDrawBlock);
}

void RVMineHeadInfoView::tapPrizeView() {
    call(m_clickEarnViewBlock);
}

void RVMineHeadInfoView::tapPromoteView() {
    call(m_clickPromoteViewBlock);
}
