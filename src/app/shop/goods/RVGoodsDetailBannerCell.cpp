/*
 * Shows the top of a goods page: a square picture carousel, then brand, name, introduction, price,
 * bonus and rows of option chips. configBannerCell copies the item into the cell, fills the
 * labels, matches the chips to the options and lays everything out. A tap on a chip changes the
 * selection in that copy, refreshes the chips and reports the value through skuChangeBlock; a tap
 * on a picture goes out through browserImageBlock. heightForItem computes the row's height without
 * a cell, so its sums have to agree with layoutContentView.
 */
#include "RVGoodsDetailBannerCell.h"

#include "DeviceProfile.h"
#include "ImageUtilities.h"
#include "RVGoodsDetailSpecCell.h"
#include "RVGoodsDetailSpecHead.h"
#include "RVGoodsPriceText.h"
#include "RVShopStyle.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UIView.h"

#include <QLabel>
#include <QTextDocument>

#include <cmath>

namespace {

constexpr int kSide = 20;
constexpr int kHeadHeight = 60;
constexpr int kChipHeight = 40;
constexpr int kChipSpacing = 12;

QLabel* makeLabel(QWidget* parent, const QColor& color, const QFont& font, bool wraps = false) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(wraps);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Measures the wrapped text in a box too tall to cut it off. The minimum keeps one line's room for
// an empty text, and the width is held at 1 or more for a view that has no size yet.
int textHeight(const QFont& font, const QString& text, int width, int minimum) {
    const QFontMetrics metrics(font);
    return std::max(
        minimum,
        metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height());
}

// Lays the label's HTML out in a document with the label's font and no margin, since plain font
// metrics would count the tags as text. Rounding up keeps the last glyph from being cut.
int richWidth(const QLabel* label) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    return int(std::ceil(document.idealWidth()));
}

// Three values fill a row, and a part row counts as a whole one: 3 values give 1 row, 4 give 2, 7
// give 3. An option without values still takes one row.
int rowsOf(qsizetype values) {
    return values < 3 ? 1 : int((values + 2) / 3);
}

} // namespace

RVGoodsDetailBannerCell::RVGoodsDetailBannerCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                                 QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    QWidget* content = contentView();
    m_detailHeader = new CycleScrollView(content);
    m_detailHeader->setDelegate(this);
    RVShopStyle::styleCarousel(m_detailHeader, UIColorXXKit::textLightGrayColor());
    m_detailHeader->setAutoScroll(false);
    m_detailHeader->setAccessibleName(QStringLiteral("商品图片"));

    m_container = new QWidget(content);
    UIView::setBackgroundColor(m_container, Qt::white);
    m_brandIconView = new UIImageView(m_container);
    m_brandIconView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_brandIconView->setCornerRadius(5);
    m_brandNameLabel =
        makeLabel(m_container, UIColorXXKit::textBlackColor(), UIFontCustomFont::boldSystemFontOfSize(15));
    m_brandInfoLabel =
        makeLabel(m_container, UIColorXXKit::textLightGrayColor(), UIFontCustomFont::systemFontOfSize(12));
    m_goodsNameLabel = makeLabel(m_container, UIColorXXKit::textBlackColor(),
                                 UIFontCustomFont::boldSystemFontOfSize(17), true);
    m_goodsInfoLabel =
        makeLabel(m_container, UIColorXXKit::textBlackColor(), UIFontCustomFont::systemFontOfSize(14), true);
    m_priceLabel =
        makeLabel(m_container, UIColorXXKit::textBlackColor(), UIFontCustomFont::kxRegularOfSize(20));
    m_priceLabel->setTextFormat(Qt::RichText);
    m_capsule = new QWidget(m_container);
    m_capsule->setAttribute(Qt::WA_StyledBackground, true);
    m_capsule->setStyleSheet(QStringLiteral("background-color: #FFEDEB; border-radius: 12px;"));
    m_earnLabel = makeLabel(m_capsule, UIColorXXKit::mainPrimary(), UIFontCustomFont::kxRegularOfSize(12));
    m_earnLabel->setTextFormat(Qt::RichText);
    m_earnLabel->setAlignment(Qt::AlignCenter);
    // The capsule's style sheet has no selector, so it reaches its children too; without this the
    // label would paint the pink background a second time.
    m_earnLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    m_mCollectionView = new QWidget(m_container);
    UIView::setBackgroundColor(m_mCollectionView, Qt::white);
}

// Takes off the 20 margins on both sides and the two gaps of 12, then 1 more per chip so that
// rounding cannot push the third one over the edge: a width of 375 gives 102, and 3 chips with
// their gaps take 330 of the 335 available.
int RVGoodsDetailBannerCell::chipWidth(int screenWidth) {
    return int((screenWidth - 40 - 24) / 3.0 - 1);
}

// Must add up as the loop at the end of layoutContentView does. One option with 4 values takes 60
// for its head and 40 + 12 + 40 for two rows, so 152, and 192 with the closing 40; no options at
// all give 40.
int RVGoodsDetailBannerCell::chooserHeight(const QList<RVGoodsSkuCategoryItem>& specs) {
    int height = kHeadHeight * int(specs.size());
    for (const RVGoodsSkuCategoryItem& spec : specs) {
        const int rows = rowsOf(spec.skuList.size());
        height += rows * kChipHeight + (rows > 1 ? (rows - 1) * kChipSpacing : 0);
    }
    return height + 40;
}

double RVGoodsDetailBannerCell::heightForItem(const RVGoodsDetailItem& item, int width) {
    const int textWidth = width - 2 * kSide;
    const int name =
        textHeight(UIFontCustomFont::boldSystemFontOfSize(17), item.infoItem.goods_name, textWidth, 21);
    const int info =
        textHeight(UIFontCustomFont::systemFontOfSize(14), item.infoItem.introduction, textWidth, 18);
    // The terms follow the layout from top to bottom: the square carousel, margin, brand icon,
    // gap, name, gap, introduction, gap, price line, chooser and 5 to spare. At width 375 with
    // one-line texts and no options this is 576. A changed offset, font or minimum in the layout
    // has to be changed here as well, or the row is cut off or left with a gap.
    return width + kSide + 40 + 18 + name + 6 + info + 14 + 19 + chooserHeight(item.infoItem.goodsSkuList) +
           5;
}

void RVGoodsDetailBannerCell::configBannerCell(const RVGoodsDetailItem& item) {
    // The cell works on its own copy, so a later choice does not alter the caller's item.
    m_detailItem = item;
    if (!item.infoItem.goods_image.isEmpty()) {
        m_detailHeader->setImageURLStringsGroup(item.infoItem.goods_image);
    }
    m_brandIconView->setImageWithURL(QUrl(item.shopItem.logo),
                                     image_utilities::imageWithColor(UIColorXXKit::commonBackgroundColor()));
    m_brandNameLabel->setText(item.shopItem.siteName);
    m_brandInfoLabel->setText(item.shopItem.seoDescription);
    m_goodsNameLabel->setText(item.infoItem.goods_name);
    m_goodsInfoLabel->setText(item.infoItem.introduction);
    m_priceLabel->setText(RVGoodsPriceText::priceHtml(item.infoItem.price, item.infoItem.market_price));
    const QString price = RVGoodsPriceText::priceSpoken(item.infoItem.price, item.infoItem.market_price);
    // The label's text is HTML, so a screen reader is given a spoken wording instead.
    m_priceLabel->setAccessibleName(price);
    // The row is heard by what it sells and its price as the focus comes to it; named, it still
    // lists its labels as parts of their own (brand, name, price, bonus, each option), read one
    // by one, rather than saying all of them in one name.
    QStringList said{item.infoItem.goods_name, price};
    // Drops empty parts, so that a missing name or price leaves no stray separator in the spoken
    // name.
    said.removeAll(QString());
    UIAccessibility::setNameParts(this, said, QStringLiteral("，"));
    m_earnLabel->setText(RVGoodsPriceText::bonusHtml(item.skuItem.award));
    m_earnLabel->setAccessibleName(
        QStringLiteral("奖金:¥%1起").arg(RVGoodsPriceText::amount(item.skuItem.award)));
    // The chips have to exist before the layout, which goes through m_heads and m_chips to place
    // them.
    reloadChooser();
    layoutContentView();
}

QList<RVGoodsDetailSpecCell*> RVGoodsDetailBannerCell::chips() const {
    QList<RVGoodsDetailSpecCell*> all;
    for (const auto& section : m_chips) {
        all.append(section);
    }
    return all;
}

void RVGoodsDetailBannerCell::reloadChooser() {
    const QList<RVGoodsSkuCategoryItem>& specs = m_detailItem.infoItem.goodsSkuList;
    // Heads and chip lists grow and shrink together, so one index serves both. Surplus ones are
    // deleted from the end, which leaves the positions of the others unchanged.
    while (m_heads.size() > specs.size()) {
        delete m_heads.takeLast();
        qDeleteAll(m_chips.takeLast());
    }
    for (qsizetype s = 0; s < specs.size(); ++s) {
        if (s == m_heads.size()) {
            m_heads.append(new RVGoodsDetailSpecHead(m_mCollectionView));
            m_chips.append(QList<RVGoodsDetailSpecCell*>());
        }
        m_heads[s]->titleLabel()->setText(specs[s].spec_name);
        // A child added to a parent already on screen stays hidden until it is shown.
        m_heads[s]->show();
        QList<RVGoodsDetailSpecCell*>& chips = m_chips[s];
        while (chips.size() > specs[s].skuList.size()) {
            delete chips.takeLast();
        }
        for (qsizetype i = 0; i < specs[s].skuList.size(); ++i) {
            if (i == chips.size()) {
                auto* chip = new RVGoodsDetailSpecCell(m_mCollectionView);
                const int section = int(s);
                const int index = int(i);
                // Connected once, when the chip is made, so reuse adds no second handler. It
                // captures the position and not the value, because a reused chip may stand for
                // another value later.
                connect(chip, &RVButton::clicked, this,
                        [this, section, index] { chooseValue(section, index); });
                chips.append(chip);
            }
            chips[i]->configCell(specs[s].skuList[i]);
            chips[i]->show();
        }
    }
}

// Keeps at most one value selected per option by clearing the option first. An item out of range
// therefore leaves the option with nothing selected, and a section out of range changes nothing;
// both only refresh the chips, without a call to skuChangeBlock.
void RVGoodsDetailBannerCell::chooseValue(int section, int item) {
    QList<RVGoodsSkuCategoryItem>& specs = m_detailItem.infoItem.goodsSkuList;
    if (section >= 0 && section < specs.size()) {
        specs[section].clearSelected();
        if (item >= 0 && item < specs[section].skuList.size()) {
            specs[section].skuList[item].selected = true;
            // A copy, since the block may configure this cell anew and so replace the list the
            // value came from.
            const RVGoodsSkuInfoItem value = specs[section].skuList[item];
            reloadChooser();
            if (skuChangeBlock) {
                skuChangeBlock(value);
            }
            return;
        }
    }
    reloadChooser();
}

void RVGoodsDetailBannerCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    m_detailHeader->setGeometry(0, 0, width, width);
    // Held at 0 while the content is still less tall than wide, as before the row has its full
    // height.
    m_container->setGeometry(0, width, width, std::max(0, contentView()->height() - width));
    // The row, taller than a small phone's window, is a stop by the goods it names (brand, name,
    // price and options); the pictures above are a stop of their own.
    UIKeyboardNavigation::setFocusArea(this,
                                       QRect(m_container->mapTo(this, QPoint(0, 0)), m_container->size()));
    const int textWidth = width - 2 * kSide;
    m_brandIconView->setGeometry(kSide, kSide, 40, 40);
    m_brandNameLabel->setGeometry(68, kSide + 2, std::max(0, width - 68 - 16), 19);
    m_brandInfoLabel->setGeometry(68, kSide + 2 + 19 + 2, std::max(0, width - 68 - 16), 16);
    const int nameHeight = textHeight(m_goodsNameLabel->font(), m_goodsNameLabel->text(), textWidth, 21);
    m_goodsNameLabel->setGeometry(kSide, kSide + 40 + 18, textWidth, nameHeight);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
    // the gap of 6.
    const int infoTop = m_goodsNameLabel->geometry().bottom() + 1 + 6;
    const int infoHeight = textHeight(m_goodsInfoLabel->font(), m_goodsInfoLabel->text(), textWidth, 18);
    m_goodsInfoLabel->setGeometry(kSide, infoTop, textWidth, infoHeight);
    const int priceTop = infoTop + infoHeight + 14;
    // The 20-point amount is taller than its 19-point line: the label overhangs it evenly.
    m_priceLabel->setGeometry(kSide, priceTop - 5, richWidth(m_priceLabel), 29);
    const int earnWidth = richWidth(m_earnLabel);
    // Ends 20 from the right edge with 9 of padding on both sides of the text: at width 375 a
    // bonus 60 wide gives a capsule 78 wide, from 277 to 355. Vertically it is centred on the
    // 19-high price line, starting 3 above it.
    m_capsule->setGeometry(width - kSide - earnWidth - 18, priceTop + 19 / 2 - 12, earnWidth + 18, 24);
    m_earnLabel->setGeometry(9, 0, earnWidth, 24);
    const QList<RVGoodsSkuCategoryItem>& specs = m_detailItem.infoItem.goodsSkuList;
    m_mCollectionView->setGeometry(0, priceTop + 19, width, chooserHeight(specs));
    const int chip = chipWidth(width);
    int y = 0;
    for (qsizetype s = 0; s < m_heads.size(); ++s) {
        m_heads[s]->setGeometry(0, y, width, kHeadHeight);
        y += kHeadHeight;
        const QList<RVGoodsDetailSpecCell*>& chips = m_chips[s];
        for (qsizetype i = 0; i < chips.size(); ++i) {
            // Chips run left to right, then down: index 4 is row 1, column 1, which at width 375
            // puts it at x 134, and 52 below the first row.
            const int row = int(i / 3);
            const int column = int(i % 3);
            chips[i]->setGeometry(kSide + column * (chip + kChipSpacing),
                                  y + row * (kChipHeight + kChipSpacing), chip, kChipHeight);
        }
        // Counted from the chips as chooserHeight counts from the values, so an empty option still
        // moves the next head down by one row.
        const int rows = rowsOf(chips.size());
        y += rows * kChipHeight + (rows > 1 ? (rows - 1) * kChipSpacing : 0);
    }
}

void RVGoodsDetailBannerCell::cycleScrollViewDidSelectItemAtIndex(CycleScrollView*, int index) {
    if (browserImageBlock) {
        browserImageBlock(index);
    }
}
