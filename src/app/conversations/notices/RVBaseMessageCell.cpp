/*
 * Lays out and binds the parts that notice cards have in common, leaving the card's content to
 * subclasses. configMessageTypeItem stores the notice, sets the time pill's metrics, fills the
 * link area and the template, then lays out and names the row. Measuring and drawing both run the
 * subclass's layoutContainer on the same card width, which is how the two agree. A subclass must
 * have made its labels and link area before the first bind.
 */
#include "RVBaseMessageCell.h"

#include "AttributedLabel.h"
#include "NavigationButtons.h"
#include "RVNoticeCardBackgroundView.h"
#include "RVNoticeLinkArea.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

const QString kPillColor = QStringLiteral("#f1f2f7");

// The time pill paints its own rounded background, so pressing or selecting the row never
// changes its colour.
class TimePillView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(UIColorXXKit::colorWithHexString(kPillColor));
        // A radius of 12 is half the pill's height of 24, which makes its ends fully round.
        painter.drawRoundedRect(rect(), 12, 12);
    }
};

} // namespace

// Members are initialised in the order the header declares them. Each container must stay declared
// before the child that takes it as parent, or the child would receive an unset pointer.
RVBaseMessageCell::RVBaseMessageCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                     QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent), m_timeContainer(new TimePillView(contentView())),
      m_timeLabel(new QLabel(m_timeContainer)), m_container(new QWidget(contentView())),
      m_cardBackground(new RVNoticeCardBackgroundView(m_container)) {
    setBackgroundColor(Qt::white);
    // The row itself shows no selection; the card background shows it instead, through the two
    // setters below.
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    m_timeLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    setLabelColor(m_timeLabel, UIColorXXKit::textLightGrayColor());
}

// Accepts null: the pill is hidden, and the link area and the template receive empty maps, so
// nothing of an earlier notice stays in a reused cell.
void RVBaseMessageCell::configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) {
    m_messageItem = item;
    const bool showsTime = item && item->timeDisplayStatus;
    // Without a time both values are 0 and the card starts at the gap of 12; with it the card
    // starts at 16 + 24 + 12 = 52.
    m_timeTop = showsTime ? 16 : 0;
    m_timeHeight = showsTime ? 24 : 0;
    m_timeContainer->setVisible(showsTime);
    m_timeLabel->setText(item ? item->displayTime() : QString());
    if (m_linkArea) {
        m_linkArea->configLink(item ? item->linkParamer : QVariantMap());
    }
    fillTemplate(item ? item->tplParamer : QVariantMap());
    // Comes after the filling, as the layout and the spoken name are both taken from the texts
    // just set.
    didBindNotice();
}

void RVBaseMessageCell::setHighlighted(bool highlighted, bool animated) {
    UITableViewCell::setHighlighted(highlighted, animated);
    // The card stays lit while either state holds, so letting go of a selected row does not dim
    // it.
    m_cardBackground->setHighlighted(highlighted || isSelected());
}

void RVBaseMessageCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    m_cardBackground->setHighlighted(selected || isHighlighted());
}

double RVBaseMessageCell::fittingHeight(double width) {
    // Not a pure measurement: layoutContainer also moves the views to fit this width, until the
    // next layout places them again. At width 375 the card is 345 wide, and a card 120 high under
    // a time pill makes a row of 172.
    return m_timeTop + m_timeHeight + kCardGap + layoutContainer(width - 2 * kCardInset);
}

void RVBaseMessageCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int textWidth = m_timeLabel->sizeHint().width();
    // Leaves 10 on each side of the text, matching the label's x below: a text 60 wide gives a
    // pill of 80, starting at 147 in a row of 375.
    const int pillWidth = textWidth + 20;
    m_timeContainer->setGeometry((width - pillWidth) / 2, int(m_timeTop), pillWidth, int(m_timeHeight));
    m_timeLabel->setGeometry(10, 0, textWidth, int(m_timeHeight));
    const double cardWidth = width - 2 * kCardInset;
    const int top = int(m_timeTop + m_timeHeight + kCardGap);
    const double height = layoutContainer(cardWidth);
    m_container->setGeometry(int(kCardInset), top, int(cardWidth), int(std::ceil(height)));
    m_cardBackground->setGeometry(m_container->rect());
    // Siblings are painted in stacking order, so the background must lie beneath the template's
    // views.
    m_cardBackground->lower();
}

void RVBaseMessageCell::makeTitleLabel(const QFont& font, const QColor& color, int lines) {
    m_titleLabel = makeLabel(font, color, lines);
}

void RVBaseMessageCell::makeSubTitleLabel(const QFont& font, const QColor& color, int lines) {
    m_subTitleLabel = makeLabel(font, color, lines);
}

void RVBaseMessageCell::makeLinkArea() {
    m_linkArea = new RVNoticeLinkArea(m_container);
}

// Call makeLinkArea first, as the area is used here without a null check.
double RVBaseMessageCell::placeLinkArea(double top, double width) {
    return place(m_linkArea, 0, top, width, m_linkArea->areaHeight());
}

AttributedLabel* RVBaseMessageCell::makeLabel(const QFont& font, const QColor& color, int lines) {
    auto* label = new AttributedLabel(m_container);
    label->setFont(font);
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    return label;
}

double RVBaseMessageCell::place(QWidget* view, double x, double y, double width, double height) {
    // A view other than a label should pass its height, since a plain QWidget answers -1 here.
    if (height < 0) {
        height = view->heightForWidth(int(width));
    }
    // The frame is widened to whole pixels so that nothing is cut, while the returned bottom keeps
    // its fraction and rounding does not add up. From y 10.4 with height 20.3 the frame covers 10
    // to 31, but 30.7 is returned.
    view->setGeometry(QRectF(x, y, std::max(0.0, width), std::max(0.0, height)).toAlignedRect());
    return y + height;
}

void RVBaseMessageCell::didBindNotice() {
    layoutContentView();
    QStringList parts;
    // isVisibleTo asks whether the view would show if its ancestor did; isVisible would be false
    // for a cell that is not on screen yet.
    if (m_timeContainer->isVisibleTo(this)) {
        parts << m_timeLabel->text();
    }
    // The search goes through nested children too. Hidden and blank labels are left out, so the
    // name has no empty parts between its commas.
    for (const AttributedLabel* label : m_container->findChildren<AttributedLabel*>()) {
        if (label->isVisibleTo(m_container) && !label->text().trimmed().isEmpty()) {
            parts << label->text().trimmed();
        }
    }
    setAccessibleName(parts.join(QStringLiteral(", ")));
}
