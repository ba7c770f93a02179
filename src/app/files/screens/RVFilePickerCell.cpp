/*
 * Shows one file message as a row with tick, type icon, name, size and date. configCell() copies
 * the item's values into the child views and then runs the layout itself; resizeEvent() does the
 * same placement when the row changes size. The cell keeps no reference to the item, so a changed
 * selection shows only after another configCell().
 */
#include "RVFilePickerCell.h"

#include "ImageAssets.h"
#include "RVDateHelper.h"
#include "RVFileTypeHelper.h"
#include "RVMessageItem.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "WQTableViewCellUtility.h"

namespace {

// The name, gap and size line add up to the icon's height, 18 + 8 + 14 = 40, so the text block
// lines up with the icon's top and bottom. Changing one of them breaks that.
constexpr int kSide = 15;
constexpr int kTickSide = 24;
constexpr int kIconSide = 40;
constexpr int kIconGap = 15;
constexpr int kNameGap = 12;
constexpr int kNameHeight = 18;
constexpr int kSizeTop = 8;
constexpr int kSmallHeight = 14;

// The parent owns the returned label. The colour goes through the palette, so no style sheet is
// involved.
QLabel* label(QWidget* parent, double size, const QColor& color) {
    auto* made = new QLabel(parent);
    made->setFont(UIFontCustomFont::systemFontOfSize(size));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

} // namespace

RVFilePickerCell::RVFilePickerCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier, parent) {
    // The tick picture shows the selection, so the row needs no highlight of its own.
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    m_statusView = new UIImageView(contentView());
    m_typeView = new UIImageView(contentView());
    m_nameLabel = label(contentView(), 16, UIColorXXKit::textBlackColor());
    m_sizeLabel = label(contentView(), 14, UIColorXXKit::textLightGrayColor());
    m_dateLabel = label(contentView(), 14, UIColorXXKit::textLightGrayColor());
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void RVFilePickerCell::configCell(const RVMessageItem& item) {
    m_statusView->setImage(ImageAssets::image(item.isSelectedWhenEditing
                                                  ? QStringLiteral("icon_photo_picker_original_selected")
                                                  : QStringLiteral("icon_photo_picker_original_normal")));
    m_typeView->setImage(RVFileTypeHelper::matchImageWithName(item.filename));
    m_nameLabel->setText(item.filename);
    m_sizeLabel->setText(WQTableViewCellUtility::translateDisplayFileSize(item.filesize));
    m_dateLabel->setText(RVDateHelper::dateWithTimestamp(QString::number(item.msgTime), 1));
    // Uses the full name from the item, since layout may shorten the label's text. Passing all
    // three values to one arg() call fills the places in a single pass, so a file name containing
    // "%2" is left as it is.
    setAccessibleName(
        QStringLiteral("%1，%2，%3")
            .arg(item.filename, m_sizeLabel->text(),
                 item.isSelectedWhenEditing ? QStringLiteral("已选中") : QStringLiteral("未选中")));
    // A reused cell whose size has not changed gets no resize event. Without this call the new
    // name would stay unshortened.
    resizeEvent(nullptr);
}

void RVFilePickerCell::resizeEvent(QResizeEvent* event) {
    UITableViewCell::resizeEvent(event);
    const int w = contentView()->width();
    const int h = contentView()->height();
    m_statusView->setGeometry(kSide, (h - kTickSide) / 2, kTickSide, kTickSide);
    const int iconX = kSide + kTickSide + kIconGap;
    const int iconY = (h - kIconSide) / 2;
    m_typeView->setGeometry(iconX, iconY, kIconSide, kIconSide);
    // The text column starts at 15 + 24 + 15 + 40 + 12 = 106. With a content width of 375 it is
    // 375 - 106 - 15 = 254 wide.
    const int textX = iconX + kIconSide + kNameGap;
    // At least 1, so a cell that has not been given its real width yet never gets a negative text
    // width.
    const int textW = std::max(1, w - textX - kSide);
    m_nameLabel->setGeometry(textX, iconY, textW, kNameHeight);
    // Shortening in the middle keeps both the start of the name and its extension readable.
    m_nameLabel->setText(m_nameLabel->fontMetrics().elidedText(m_nameLabel->text(), Qt::ElideMiddle, textW));
    const int sizeY = iconY + kNameHeight + kSizeTop;
    m_sizeLabel->setGeometry(textX, sizeY, textW / 2, kSmallHeight);
    // The date takes what the halved size label leaves, so an odd width loses no pixel.
    m_dateLabel->setGeometry(textX + textW / 2, sizeY, textW - textW / 2, kSmallHeight);
}
