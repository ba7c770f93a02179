/*
 * Builds a card of up to four texts followed by a list of link rows that can be tapped one by one.
 * fillTemplate shows only the texts whose keys are present and makes the rows anew from the
 * notice's own link list. layoutContainer then skips the hidden texts and closes the gaps. A tap
 * on a row travels as a tag through tapLinkView to the block set by the owner, which receives the
 * notice and the link's index.
 */
#include "RVMessageTemplate6Cell.h"

#include "AttributedLabel.h"
#include "ImageAssets.h"
#include "RVNoticeCardText.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"

namespace {

const QString kKey1 = QStringLiteral("key_1");
const QString kKey2 = QStringLiteral("key_2");
const QString kKey3 = QStringLiteral("key_3");
const QString kKey4 = QStringLiteral("key_4");

// One link row: hairline, link text and arrow, laid out for its own width.
class LinkRowView : public QWidget {
public:
    // The title is set only here, so a changed link needs a new row.
    LinkRowView(QWidget* parent, const QVariant& title) : QWidget(parent) {
        m_separator = new QWidget(this);
        UIView::setBackgroundColor(m_separator, UIColorXXKit::colorWithHexString(QStringLiteral("e9e9e9")));
        m_label = new AttributedLabel(this);
        m_label->setFont(UIFontCustomFont::systemFontOfSize(14));
        RVNoticeCardText::fill(m_label, title);
        const QImage arrow = ImageAssets::image(QStringLiteral("btn_notice_cell_right_normal"));
        m_arrow = new UIImageView(this);
        m_arrow->setImage(arrow);
        // The image is measured in pixels and the row in points, hence the division.
        m_arrowSize = (QSizeF(arrow.size()) / ImageAssets::kPixelRatio).toSize();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A row narrower than its two margins of 14 would otherwise give a negative width.
        m_separator->setGeometry(14, 0, std::max(0, width() - 28), 1);
        const int labelHeight = m_label->heightForWidth(width() - 28);
        // The 36 is made of two margins of 14 and a gap of 8 before the arrow. In a row of 348
        // with an arrow 16 wide, the label runs from 14 to 310 and the arrow starts at 318.
        m_label->setGeometry(14, (height() - labelHeight) / 2,
                             std::max(0, width() - 36 - m_arrowSize.width()), labelHeight);
        m_arrow->setGeometry(width() - 14 - m_arrowSize.width(), (height() - m_arrowSize.height()) / 2,
                             m_arrowSize.width(), m_arrowSize.height());
    }

private:
    QWidget* m_separator;
    AttributedLabel* m_label;
    UIImageView* m_arrow;
    QSize m_arrowSize;
};

const char* const kTagProperty = "linkRowTag";

} // namespace

RVMessageTemplate6Cell::RVMessageTemplate6Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : RVBaseMessageCell(style, reuseIdentifier, parent) {
    const QColor black = UIColorXXKit::textBlackColor();
    makeTitleLabel(UIFontCustomFont::boldSystemFontOfSize(17), black);
    makeSubTitleLabel(UIFontCustomFont::boldSystemFontOfSize(15), black, 0);
    m_infoLabel = makeLabel(UIFontCustomFont::systemFontOfSize(14), UIColorXXKit::textDarkGrayColor(), 0);
    m_reasonLabel = makeLabel(UIFontCustomFont::systemFontOfSize(14), black, 0);
    makeLinkArea();
}

void RVMessageTemplate6Cell::fillTemplate(const QVariantMap& data) {
    // The number of links differs between notices, so the rows are not reused. Deleting a row also
    // takes it out of its parent, and clearing the list drops the dead pointers.
    for (QWidget* row : m_linkRows) {
        delete row;
    }
    m_linkRows.clear();
    RVNoticeCardText::fill(titleLabel(), data.value(kKey1));
    // A missing key hides the label, while a key with an empty value keeps it and its space. The
    // info and reason texts follow the same rule.
    subTitleLabel()->setVisible(data.contains(kKey2));
    if (data.contains(kKey2)) {
        RVNoticeCardText::fill(subTitleLabel(), data.value(kKey2));
    }
    m_infoLabel->setVisible(data.contains(kKey3));
    if (data.contains(kKey3)) {
        // The info text always carries its spacing, also when empty.
        m_infoLabel->setTextColor(RVNoticeCardText::color(data.value(kKey3)));
        m_infoLabel->setAttributedText(AttributedStringBuilder()
                                           .append(RVNoticeCardText::text(data.value(kKey3)))
                                           .font(UIFontCustomFont::systemFontOfSize(14))
                                           .color(RVNoticeCardText::color(data.value(kKey3)))
                                           .lineSpacing(kInfoLineSpacing)
                                           .build());
    }
    m_reasonLabel->setVisible(data.contains(kKey4));
    if (data.contains(kKey4)) {
        RVNoticeCardText::fill(m_reasonLabel, data.value(kKey4));
    }
    // The links come from the item and not from data; without an item the card has no rows.
    const std::shared_ptr<RVNoticeMessageItem>& item = messageItem();
    const QVariantList links = item ? item->tplLinkList : QVariantList();
    for (int index = 0; index < links.size(); ++index) {
        m_linkRows.push_back(factoryLinkViewWithValues(links.at(index).toMap(), index));
    }
}

QWidget* RVMessageTemplate6Cell::factoryLinkViewWithValues(const QVariantMap& values, int index) {
    auto* row = new LinkRowView(container(), values.value(QStringLiteral("link_title")));
    // Tags count from 1 and tapLinkView subtracts it again, so the first link has tag 1 and index
    // 0.
    const int tag = index + 1;
    row->setProperty(kTagProperty, tag);
    addGestureRecognizer(row,
                         new UITapGestureRecognizer([this, tag](UIGestureRecognizer*) { tapLinkView(tag); }));
    // Pressing the row through accessibility takes the same path as a tap.
    UIAccessibility::setRole(row, QAccessible::Button, [this, tag] { tapLinkView(tag); });
    row->setAccessibleName(RVNoticeCardText::text(values.value(QStringLiteral("link_title"))));
    // A child added to a parent that is already visible stays hidden until it is shown.
    row->show();
    return row;
}

void RVMessageTemplate6Cell::tapLinkView(int tag) {
    // The block is optional, so a tap before one is set does nothing.
    if (m_tapLinkListViewBlock && tag >= 1) {
        m_tapLinkListViewBlock(messageItem(), tag - 1);
    }
}

double RVMessageTemplate6Cell::layoutContainer(double width) {
    const double inner = width - 28;
    double last = place(titleLabel(), 14, 15, inner, 23);
    // isHidden looks at the label's own flag; isVisible would also be false while a parent is not
    // yet shown, and the text would lose its space.
    if (!subTitleLabel()->isHidden()) {
        last = place(subTitleLabel(), 14, last + 12, inner,
                     std::max(18, subTitleLabel()->heightForWidth(int(inner))));
    }
    if (!m_infoLabel->isHidden()) {
        // The info text sits closer to a subtitle than to the title. After a title ending at 38 it
        // starts at 50; with a subtitle from 50 to 68 it starts at 75.
        const double gap = subTitleLabel()->isHidden() ? 12 : 7;
        last =
            place(m_infoLabel, 14, last + gap, inner, std::max(17, m_infoLabel->heightForWidth(int(inner))));
    }
    if (!m_reasonLabel->isHidden()) {
        last = place(m_reasonLabel, 14, last + 17, inner,
                     std::max(17, m_reasonLabel->heightForWidth(int(inner))));
    }
    for (size_t index = 0; index < m_linkRows.size(); ++index) {
        // Only the first row keeps a distance from the text above; the others join without a gap.
        last = place(m_linkRows[index], 0, index == 0 ? last + 17 : last, width, kLinkRowHeight);
    }
    // Without rows the gap of 17 is still owed to the text; with rows it was already added above
    // the first one.
    const double areaTop = m_linkRows.empty() ? last + 17 : last;
    return placeLinkArea(areaTop, width);
}
