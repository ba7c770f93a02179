/*
 * Draws the top bar as two stacked layers that cross-fade as the page scrolls: one with just a
 * back button, the other with a back button, the tabs and a line under the selected tab.
 * configTopBarViewStatus sets the fade and which layer takes taps. configTopBarViewSelectStatus
 * sets m_currentIndex, from which both the label styles and the line's place are worked out. Taps
 * leave through blocks set by the owner, which does the scrolling and the navigation.
 */
#include "RVGoodsDetailMenuView.h"

#include "DeviceProfile.h"
#include "RVButton.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace {

QLabel* tabLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(text);
    return label;
}

void styleLabel(QLabel* label, bool selected) {
    label->setFont(selected ? UIFontCustomFont::boldSystemFontOfSize(15)
                            : UIFontCustomFont::systemFontOfSize(14));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     selected ? UIColorXXKit::mainPrimary() : UIColorXXKit::textBlackColor());
    label->setPalette(palette);
}

RVButton* barButton(QWidget* parent, const QString& image, const QString& highlighted, const QString& name) {
    auto* button = new RVButton(parent);
    button->setImageNamed(image);
    button->setImageNamed(highlighted, RVButton::State::Highlighted);
    button->setAccessibleName(name);
    return button;
}

} // namespace

RVGoodsDetailMenuView::RVGoodsDetailMenuView(QWidget* parent) : QWidget(parent) {
    m_front = new QWidget(this);
    m_frontBack = barButton(m_front, QStringLiteral("topnav_goods_back_bg"),
                            QStringLiteral("topnav_goods_back_bg_pre"), QStringLiteral("返回"));
    m_frontMore = barButton(m_front, QStringLiteral("topnav_goods_more_bg_pre"),
                            QStringLiteral("topnav_goods_more_bg_pre"), QStringLiteral("更多"));
    // Hidden but still laid out, since the red dot takes its position from this button.
    m_frontMore->hide();

    m_behind = new QWidget(this);
    m_behindBack = barButton(m_behind, QStringLiteral("topnav_back"),
                             QStringLiteral("topnav_goods_back_bg_pre"), QStringLiteral("返回"));
    m_behindMore = barButton(m_behind, QStringLiteral("topnav_goods_more_pre"),
                             QStringLiteral("topnav_goods_more_pre"), QStringLiteral("更多"));
    m_behindMore->hide();
    m_statusLine = new QWidget(m_behind);
    UIView::setBackgroundColor(m_statusLine, UIColorXXKit::mainPrimary());
    m_centerLabel = tabLabel(QStringLiteral("详情"), m_behind);
    // Stays hidden and serves as the anchor from which resizeEvent places the two tabs.
    m_centerLabel->hide();
    m_leftLabel = tabLabel(QStringLiteral("商品"), m_behind);
    m_rightLabel = tabLabel(QStringLiteral("详情"), m_behind);
    // A QLabel has no click signal: mouse taps arrive through the event filter and assistive tools
    // through these actions, and both end in the same handlers.
    UIAccessibility::setRole(m_leftLabel, QAccessible::PageTab, [this] { didClickLeftLabel(); });
    UIAccessibility::setRole(m_rightLabel, QAccessible::PageTab, [this] { didClickRightLabel(); });
    m_leftLabel->installEventFilter(this);
    m_rightLabel->installEventFilter(this);
    styleLabels();

    m_redPoint = new QWidget(this);
    m_redPoint->setAttribute(Qt::WA_StyledBackground, true);
    // The radius of 5 turns the 10 by 10 box from resizeEvent into a circle.
    m_redPoint->setStyleSheet(QStringLiteral("background-color: #FF174B; border-radius: 5px;"));

    for (RVButton* back : {m_frontBack, m_behindBack}) {
        connect(back, &RVButton::clicked, this, [this] { didClickLeftBtn(); });
    }
    for (RVButton* more : {m_frontMore, m_behindMore}) {
        connect(more, &RVButton::clicked, this, [this] { didClickMoreBtn(); });
    }
    // Starts with the front layer opaque and taking taps; both layers must exist by now.
    configTopBarViewStatus(0);
    // Lets the page show through wherever paintEvent fills with an alpha below 1.
    setAttribute(Qt::WA_TranslucentBackground);
}

void RVGoodsDetailMenuView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The top margin plus the 44-high buttons makes 88 or 64, the heights the controller gives
    // this bar.
    const int top = DeviceProfile::current().hasBottomInset() ? 44 : 20;
    m_front->setGeometry(rect());
    m_behind->setGeometry(rect());
    for (QWidget* layer : {static_cast<QWidget*>(m_frontBack), static_cast<QWidget*>(m_behindBack)}) {
        layer->setGeometry(10, top, 44, 44);
    }
    for (QWidget* more : {static_cast<QWidget*>(m_frontMore), static_cast<QWidget*>(m_behindMore)}) {
        more->setGeometry(width() - 10 - 44, top, 44, 44);
    }
    // In a bar of 375 by 64 the labels' top is 32 and their left edges are 97, 157 and 217.
    const int labelTop = height() - 12 - 20;
    m_centerLabel->setGeometry((width() - 60) / 2, labelTop, 60, 20);
    m_leftLabel->setGeometry(m_centerLabel->x() - 60, labelTop, 60, 20);
    m_rightLabel->setGeometry(m_centerLabel->x() + 60, labelTop, 60, 20);
    // Must follow the labels, because lineFrame reads their geometry.
    m_statusLine->setGeometry(lineFrame());
    // QRect::right() is one less than the true edge, hence the + 1. At width 375 the button ends
    // at 365 and the dot starts at 350, leaving 5 to its right.
    m_redPoint->setGeometry(m_frontMore->geometry().right() + 1 - 5 - 10, top + 5, 10, 10);
    m_redPoint->raise();
}

QRect RVGoodsDetailMenuView::lineFrame() const {
    // Index 2 counts as the right tab just like 1; other values select the left one. styleLabels
    // uses the same test, so line and colours agree.
    const QLabel* selected = m_currentIndex == 1 || m_currentIndex == 2 ? m_rightLabel : m_leftLabel;
    // The + 1 makes up for center() rounding down. A label at x = 97, 60 wide, has center 126, so
    // the line starts at 126 + 1 - 14 = 113 and its middle pixel is 127.
    return QRect(selected->geometry().center().x() + 1 - 29 / 2, height() - 3, 29, 3);
}

bool RVGoodsDetailMenuView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_leftLabel) {
            didClickLeftLabel();
            // Returning true keeps the label from handling the release as well.
            return true;
        }
        if (watched == m_rightLabel) {
            didClickRightLabel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RVGoodsDetailMenuView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // m_fraction is stored as given and can exceed 1, so it is clamped here to a valid alpha.
    painter.fillRect(
        rect(), UIColorXXKit::colorWithHexString(QStringLiteral("f7f7f7"), std::clamp(m_fraction, 0.0, 1.0)));
}

void RVGoodsDetailMenuView::configTopBarViewStatus(double fraction) {
    m_fraction = fraction;
    // A fraction of 0.25 gives the front layer alpha 0.75 and the other 0.25.
    UIView::setAlpha(m_front, std::clamp(1 - fraction, 0.0, 1.0));
    UIView::setAlpha(m_behind, std::clamp(fraction, 0.0, 1.0));
    // Only the visible layer takes taps, so the back button under the finger is the one shown;
    // a screen reader and the keyboard meet that layer alone, so one "返回" is there.
    m_front->setAttribute(Qt::WA_TransparentForMouseEvents, fraction >= 0.5);
    // The tests >= 0.5 and < 0.5 complement each other, so at exactly 0.5 this layer takes over
    // and the front one lets go.
    m_behind->setAttribute(Qt::WA_TransparentForMouseEvents, fraction < 0.5);
    UIAccessibility::setElementsHidden(m_front, fraction >= 0.5);
    UIAccessibility::setElementsHidden(m_behind, fraction < 0.5);
    update();
}

void RVGoodsDetailMenuView::styleLabels() {
    const bool right = m_currentIndex == 1 || m_currentIndex == 2;
    styleLabel(m_leftLabel, !right);
    styleLabel(m_rightLabel, right);
    styleLabel(m_centerLabel, false);
    // Tells a screen reader which tab is selected, which sighted users see from colour and font.
    m_leftLabel->setAccessibleDescription(right ? QString() : QStringLiteral("已选中"));
    m_rightLabel->setAccessibleDescription(right ? QStringLiteral("已选中") : QString());
}

void RVGoodsDetailMenuView::configTopBarViewSelectStatus(int index) {
    // Set first, because styleLabels and lineFrame both read it.
    m_currentIndex = index;
    styleLabels();
    const QRect target = lineFrame();
    // The target is captured by value, so the animation block does not depend on m_currentIndex
    // when it runs.
    UIView::animate(kLineAnimationSeconds, [this, target] { UIView::setFrame(m_statusLine, target); });
}

void RVGoodsDetailMenuView::configRedPointViewShow(bool show) {
    m_redPoint->setVisible(show);
}

void RVGoodsDetailMenuView::setPageTitle(const QString& title) {
    // Both buttons get the title, since either can be the one shown.
    m_frontBack->setAccessibleDescription(title);
    m_behindBack->setAccessibleDescription(title);
}

void RVGoodsDetailMenuView::didClickLeftBtn() {
    // Calling an empty std::function throws, so an unset block is skipped.
    if (clickBackBtnBlock) {
        clickBackBtnBlock();
    }
}

void RVGoodsDetailMenuView::didClickMoreBtn() {
    if (clickQuickEntryBtnBlock) {
        clickQuickEntryBtnBlock();
    }
}

void RVGoodsDetailMenuView::didClickLeftLabel() {
    // Only the restyling and the line's animation depend on a change of tab. The block is called
    // either way, so tapping the selected tab still scrolls the page to its start.
    if (m_currentIndex != 0) {
        configTopBarViewSelectStatus(0);
    }
    if (clickTabIndexBlock) {
        clickTabIndexBlock(0);
    }
}

void RVGoodsDetailMenuView::didClickRightLabel() {
    // An index of 2 already looks selected here but is still set to 1, the index the owner is
    // given.
    if (m_currentIndex != 1) {
        configTopBarViewSelectStatus(1);
    }
    if (clickTabIndexBlock) {
        clickTabIndexBlock(1);
    }
}
