/*
 * Fills and lays out a row with a place's name, its address and a tick. The two configList
 * overloads, for nearby places and for search results, set the right inset, the text format and
 * the texts, then update the tick and lay the row out. fittingHeight and resizeEvent use the same
 * inset and spacing, so the height given to the table is the one the labels fill; change them
 * together.
 */
#include "RVLocationSearchCell.h"

#include "ImageAssets.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

namespace {

constexpr int kLeft = 16;
constexpr int kTop = 10;
constexpr int kGap = 2;
constexpr int kMinAddressHeight = 14;

} // namespace

RVLocationSearchCell::RVLocationSearchCell(const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCell(UITableViewCellStyle::Subtitle, reuseIdentifier, parent) {
    m_nameLabel = new QLabel(contentView());
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(16));
    QPalette black = m_nameLabel->palette();
    black.setColor(QPalette::WindowText, UIColorXXKit::textBlackColor());
    m_nameLabel->setPalette(black);
    m_subNameLabel = new QLabel(contentView());
    m_subNameLabel->setFont(UIFontCustomFont::systemFontOfSize(13));
    m_subNameLabel->setWordWrap(true);
    QPalette grey = m_subNameLabel->palette();
    grey.setColor(QPalette::WindowText, UIColorXXKit::textLightGrayColor());
    m_subNameLabel->setPalette(grey);
    // A search result shows as rich text, which makes a label keep a tap that hits no link; the
    // names have none, so the tap goes on to the row.
    for (QLabel* label : {m_nameLabel, m_subNameLabel}) {
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    m_statusView =
        new UIImageView(ImageAssets::image(QStringLiteral("icon_common_select_status")), contentView());
}

QString RVLocationSearchCell::highlighted(const QString& text, const QString& key) {
    // The match is exact and case-sensitive; an empty key is turned away here because indexOf
    // would find it at 0.
    const qsizetype at = key.isEmpty() ? -1 : text.indexOf(key);
    if (at < 0) {
        return text.toHtmlEscaped();
    }
    // Each piece is escaped after the match was found in the raw text. Escaping first would let
    // the key "amp" match inside the entity for an ampersand.
    return text.left(at).toHtmlEscaped() +
           QStringLiteral("<span style='color:%1'>").arg(UIColorXXKit::textYellowColor().name()) +
           key.toHtmlEscaped() + QStringLiteral("</span>") + text.mid(at + key.size()).toHtmlEscaped();
}

void RVLocationSearchCell::configList(const MapPoiInfo& place, bool isSelected) {
    m_rightInset = 60;
    // A reused cell may still be in rich text from a search, and plain text keeps a name with
    // angle brackets from being read as markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_subNameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setText(place.name);
    m_subNameLabel->setText(place.address);
    showTicked(place, isSelected);
    // The inset and the texts have changed while the size may not have, so the layout is redone by
    // hand.
    resizeEvent(nullptr);
}

void RVLocationSearchCell::configList(const MapPoiInfo& place, const QString& searchKey, bool isSelected) {
    m_rightInset = 16;
    m_nameLabel->setTextFormat(Qt::RichText);
    m_subNameLabel->setTextFormat(Qt::RichText);
    m_nameLabel->setText(highlighted(place.name, searchKey));
    m_subNameLabel->setText(highlighted(place.address, searchKey));
    showTicked(place, isSelected);
    resizeEvent(nullptr);
}

void RVLocationSearchCell::showTicked(const MapPoiInfo& place, bool ticked) {
    m_statusView->setVisible(ticked);
    setAccessibleName(place.name + QStringLiteral("，") + place.address +
                      (ticked ? QStringLiteral("，已选中") : QString()));
    // Read selected, and told so as Return or a tap ticks it.
    UIAccessibility::setSelected(this, ticked);
}

double RVLocationSearchCell::fittingHeight(double width) {
    // Needs configList first, for the inset and the texts. At width 360 a nearby place has 360 -
    // 16 - 60 = 284 for text; a name 19 high and an address 32 high then give 10 + 19 + 2 + 32 +
    // 10 = 73.
    const int textWidth = std::max(1, int(width) - kLeft - m_rightInset);
    return kTop + m_nameLabel->sizeHint().height() + kGap +
           std::max(kMinAddressHeight, m_subNameLabel->heightForWidth(textWidth)) + kTop;
}

void RVLocationSearchCell::resizeEvent(QResizeEvent* event) {
    UITableViewCell::resizeEvent(event);
    const int w = contentView()->width();
    const int textWidth = std::max(1, w - kLeft - m_rightInset);
    const int nameHeight = m_nameLabel->sizeHint().height();
    m_nameLabel->setGeometry(kLeft, kTop, textWidth, nameHeight);
    m_subNameLabel->setGeometry(kLeft, kTop + nameHeight + kGap, textWidth,
                                std::max(kMinAddressHeight, m_subNameLabel->heightForWidth(textWidth)));
    m_statusView->setGeometry(w - 16 - 15, (contentView()->height() - 11) / 2, 15, 11);
}
