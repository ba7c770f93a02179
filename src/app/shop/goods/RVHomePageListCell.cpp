/*
 * Shows one goods row and places its parts by pixel arithmetic, without Qt layouts. The
 * constructor makes the parts once; configList() refills them when the row is reused and then lays
 * out again, because several widths follow from the new text. Rich texts are measured in a
 * separate document, and the pill and the capsule take their positions or sizes from those
 * results. The item kept by configList() is also what a tap on the share button hands on.
 */
#include "RVHomePageListCell.h"

#include "ImageAssets.h"
#include "ImageUtilities.h"
#include "RVButton.h"
#include "RVGoodsPriceText.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"

#include <QLabel>
#include <QTextDocument>

namespace {

QLabel* makeLabel(QWidget* parent, const QColor& color, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    // The colour goes in through the palette, so the style sheets set later on some of these
    // labels can deal with background and border alone.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The width a rich text takes on one line.
int richWidth(QLabel* label) {
    // Repeats the label's font and HTML in a document of its own. The margin is zeroed because a
    // text document otherwise adds 4 px on each side, and the width is rounded up so that a text
    // 80.2 px wide gets 81 and does not wrap.
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    return int(std::ceil(document.idealWidth()));
}

void makeRoundedPanel(QWidget* panel, const QColor& background, double radius, const QColor& border = {}) {
    // The attribute makes a plain QWidget paint its style sheet background. HexArgb keeps the
    // colour's alpha, and the default, invalid border colour leaves the border rule out.
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px; %3")
                             .arg(background.name(QColor::HexArgb))
                             .arg(radius)
                             .arg(border.isValid()
                                      ? QStringLiteral("border: 0.5px solid %1;").arg(border.name())
                                      : QString()));
}

} // namespace

RVHomePageListCell::RVHomePageListCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                       QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    QWidget* content = contentView();
    m_iconView = new UIImageView(content);
    m_iconView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_iconView->setCornerRadius(6);
    m_nameLabel = makeLabel(content, UIColorXXKit::textBlackColor(), UIFontCustomFont::systemFontOfSize(14));
    m_nameLabel->setWordWrap(true);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_infoLabel =
        makeLabel(content, UIColorXXKit::textLightGrayColor(), UIFontCustomFont::systemFontOfSize(12));
    m_priceLabel = makeLabel(content, UIColorXXKit::textBlackColor(), UIFontCustomFont::kxRegularOfSize(20));
    m_priceLabel->setTextFormat(Qt::RichText);
    m_pill = new QWidget(content);
    // The radius is half the pill's 12 px height, so its ends are half circles; the capsule below
    // does the same with 12 and 24.
    makeRoundedPanel(m_pill, Qt::white, 6, UIColorXXKit::mainPrimary());
    m_pillImage = new UIImageView(ImageAssets::image(QStringLiteral("icon_homePage_list_price")), m_pill);
    m_priceInfoLabel = makeLabel(m_pill, UIColorXXKit::mainPrimary(), UIFontCustomFont::systemFontOfSize(9));
    // A sheet without a selector also applies to child widgets, so without this the label would
    // draw the pill's background and border a second time inside it.
    m_priceInfoLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_capsule = new QWidget(content);
    makeRoundedPanel(m_capsule, UIColorXXKit::colorWithHexString(QStringLiteral("FFEDEB")), 12);
    m_earnLabel = makeLabel(m_capsule, UIColorXXKit::mainPrimary(), UIFontCustomFont::kxRegularOfSize(12));
    m_earnLabel->setTextFormat(Qt::RichText);
    m_earnLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    // Rich text makes a label keep the release of a tap that hits no link; these have none, so
    // a tap on them reaches the row like a tap anywhere else on it.
    for (QLabel* rich : {m_priceLabel, m_earnLabel}) {
        rich->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    m_shareButton = new RVButton(content);
    m_shareButton->setImageNamed(QStringLiteral("icon_homePage_list_share"));
    m_shareButton->setAccessibleName(kShareName);
    connect(m_shareButton, &RVButton::clicked, this, [this] { clickShareBtn(); });
}

void RVHomePageListCell::configList(const RVHomePageListItem& item) {
    // Kept as a copy, so sharing works from the values the row shows even if the list changes
    // later.
    m_item = item;
    m_iconView->setImageWithURL(QUrl(item.skuImage), image_utilities::imageWithColor(
                                                         UIColorXXKit::commonBackgroundColor(), QSize(1, 1)));
    m_nameLabel->setText(item.goodsName);
    m_infoLabel->setText(item.introduction);
    m_priceLabel->setText(RVGoodsPriceText::priceHtml(item.discountPrice, item.marketPrice));
    // The label's text is HTML, so a plain spoken wording is set beside it; the bonus label gets
    // one as well.
    m_priceLabel->setAccessibleName(RVGoodsPriceText::priceSpoken(item.discountPrice, item.marketPrice));
    // Only the first percent sign is a placeholder: a rate of 15 reads 同比市场低15%.
    m_priceInfoLabel->setText(QStringLiteral("同比市场低%1%").arg(item.lowerRate));
    m_earnLabel->setText(RVGoodsPriceText::bonusHtml(item.leastAward));
    m_earnLabel->setAccessibleName(
        QStringLiteral("奖金:¥%1起").arg(RVGoodsPriceText::amount(item.leastAward)));
    setAccessibleName(item.goodsName);
    // Every row has one: alone in a list of the page's buttons, it says which goods it shares.
    m_shareButton->setAccessibleName(QStringLiteral("%1 %2").arg(kShareName, item.goodsName));
    // New text does not resize the row, so the widths taken from the text have to be worked out
    // again here.
    layoutContentView();
}

double RVHomePageListCell::fittingHeight(double) {
    // The width plays no part. The picture ends at 12 + 130 = 142, which leaves 12 px below it,
    // the same as above.
    return kRowHeight;
}

void RVHomePageListCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    m_iconView->setGeometry(10, 12, 130, 130);
    const int left = 149;
    // A row 375 wide leaves 375 - 149 - 16 = 210 px for the text; the clamp covers a row that has
    // no width yet.
    const int textWidth = std::max(0, width - left - 16);
    const QFontMetrics metrics(m_nameLabel->font());
    // Measures the wrapped name and caps it at two lines; 1000 is just a height it will not reach.
    // An empty name still takes one line through the max below, so the description does not slide
    // up.
    const int nameHeight = std::min(
        metrics.lineSpacing() * 2,
        metrics.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, m_nameLabel->text()).height());
    m_nameLabel->setGeometry(left, 14, textWidth, std::max(nameHeight, metrics.lineSpacing()));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the 5 px gap.
    m_infoLabel->setGeometry(left, m_nameLabel->geometry().bottom() + 1 + 5, textWidth, 16);
    const int priceTop = m_infoLabel->geometry().bottom() + 1 + 18;
    const int priceWidth = richWidth(m_priceLabel);
    m_priceLabel->setGeometry(left, priceTop - 3, priceWidth, 29);
    const int pillTextWidth = m_priceInfoLabel->sizeHint().width();
    // Icon 12, gap 2, text, then 4 px at the end: a text 50 px wide makes a pill of 68. It sits 5
    // px below priceTop, centred in a 23 px line, and moves right as the price grows.
    m_pill->setGeometry(left + priceWidth + 3, priceTop + (23 - 12) / 2, 12 + 2 + pillTextWidth + 4, 12);
    m_pillImage->setGeometry(0, 0, 12, 12);
    m_priceInfoLabel->setGeometry(14, 0, pillTextWidth, 12);
    const int earnWidth = richWidth(m_earnLabel);
    // Capsule and share button both run from 118 to 142, level with the picture's lower edge. The
    // extra 18 px are 9 on each side of the text.
    m_capsule->setGeometry(150, 142 - 24, earnWidth + 18, 24);
    m_earnLabel->setGeometry(9, 0, earnWidth, 24);
    m_shareButton->setGeometry(width - 10 - 60, 142 - 24, 60, 24);
}

void RVHomePageListCell::clickShareBtn() {
    if (clickShareBtnBlock) {
        clickShareBtnBlock(m_item);
    }
}
