/*
 * Builds one grid slot and switches its content as the cell is reused. The constructor creates the
 * children once, setItem() turns them into a function or an empty slot, and resizeEvent() places
 * them. A click on the icon and a press through the accessibility role both end in
 * iconButtonDown(), which hands the current item to the click block.
 */
#include "WQMoreMenuCell.h"

#include "RVButton.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLabel>

namespace {
constexpr int kIconSide = 64;
constexpr int kIconTop = 12;
constexpr int kRedPointSide = 8;
constexpr int kTitleHeight = 16;
constexpr int kTitleGap = 6;
} // namespace

WQMoreMenuCell::WQMoreMenuCell(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionViewCell(reuseIdentifier, parent) {
    m_iconButton = new RVButton(contentView());
    m_iconButton->setFocusPolicy(Qt::NoFocus);
    // The slot is the one control a screen reader meets; its icon says nothing of its own.
    UIAccessibility::setRowControl(this, m_iconButton);
    connect(m_iconButton, &QAbstractButton::clicked, this, [this] { iconButtonDown(); });
    m_redPointView = new QWidget(contentView());
    UIView::setBackgroundColor(m_redPointView, UIColorXXKit::redPointColor());
    m_redPointView->hide();
    m_titleLabel = new QLabel(contentView());
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    QPalette palette = m_titleLabel->palette();
    palette.setColor(QPalette::WindowText, UIColorXXKit::textDarkGrayColor());
    m_titleLabel->setPalette(palette);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A reused cell can arrive in either state, so both branches set visibility, mouse transparency,
// accessible name and role.
void WQMoreMenuCell::setItem(const std::optional<WQMoreMenuItem>& item) {
    m_item = item;
    m_redPointView->hide();
    if (!item) {
        m_titleLabel->hide();
        m_iconButton->hide();
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        // A padding slot is no stop of its own: nothing to read, nothing to press.
        setAccessibleName(QString());
        UIAccessibility::setRole(this, QAccessible::Client);
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_titleLabel->show();
    m_iconButton->show();
    m_titleLabel->setText(item->title);
    m_iconButton->setImageNamed(item->imagePath);
    m_iconButton->setImageNamed(item->highImagePath, RVButton::State::Highlighted);
    m_iconButton->setAccessibleName(item->title);
    setAccessibleName(item->title);
    UIAccessibility::setRole(this, QAccessible::Button, [this] { iconButtonDown(); });
}

void WQMoreMenuCell::iconButtonDown() {
    // A padding slot has no item and the block may not be set; in both cases the press does
    // nothing.
    if (m_item && m_clickBlock) {
        m_clickBlock(*m_item);
    }
}

void WQMoreMenuCell::resizeEvent(QResizeEvent* event) {
    UICollectionViewCell::resizeEvent(event);
    const int w = contentView()->width();
    const QRect icon((w - kIconSide) / 2, kIconTop, kIconSide, kIconSide);
    m_iconButton->setGeometry(icon);
    // QRect::right() is the last column inside the icon, hence the + 1. With w = 88 the icon spans
    // x 12 to 76, so the dot starts at 76 + 3 - 8 = 71 and sticks out 3 past the right edge and 3
    // above the top.
    m_redPointView->setGeometry(icon.right() + 1 + 3 - kRedPointSide, icon.top() - 3, kRedPointSide,
                                kRedPointSide);
    m_titleLabel->setGeometry(0, icon.bottom() + 1 + kTitleGap, w, kTitleHeight);
}
