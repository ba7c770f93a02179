#include "RVSelectUsersListHeader.h"

#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UITapGestureRecognizer.h"

#include <QLabel>

RVSelectUsersListHeader::RVSelectUsersListHeader(QWidget* parent)
    : QWidget(parent), m_statusView(new UIImageView(this)), m_arrowView(new UIImageView(this)),
      m_titleLabel(new QLabel(this)), m_countLabel(new QLabel(this)), m_containerView(new QWidget(this)) {
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(16));
    setLabelColor(m_titleLabel, UIColorXXKit::textBlackColor());
    m_countLabel->setFont(UIFontCustomFont::systemFontOfSize(15));
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelColor(m_countLabel, UIColorXXKit::textDarkGrayColor());
    addGestureRecognizer(m_statusView,
                         new UITapGestureRecognizer([this](UIGestureRecognizer*) { tapSelectStatusView(); }));
    addGestureRecognizer(m_containerView,
                         new UITapGestureRecognizer([this](UIGestureRecognizer*) { tapContainerView(); }));
    UIAccessibility::setRole(m_statusView, QAccessible::CheckBox, [this] { tapSelectStatusView(); });
    UIAccessibility::setRole(m_containerView, QAccessible::Button, [this] { tapContainerView(); });
}

void RVSelectUsersListHeader::configHeaderWithTitle(const QString& title, int count, bool isSelected,
                                                    bool isExpended, qint64 section) {
    m_section = section;
    m_isExpanded = isExpended;
    m_titleLabel->setText(title);
    m_countLabel->setText(QString::number(count));
    m_arrowView->setImage(ImageAssets::image(isExpended
                                                 ? QStringLiteral("icon_groupList_header_status_open")
                                                 : QStringLiteral("icon_groupList_header_status_close")));
    m_containerView->setAccessibleName(title);
    configSelectStatus(isSelected);
}

void RVSelectUsersListHeader::configSelectStatus(bool isSelected) {
    m_isSelected = isSelected;
    m_statusView->setImage(ImageAssets::image(isSelected ? QStringLiteral("icon_common_roundselect_selected")
                                                         : QStringLiteral("icon_common_roundselect_normal")));
    m_statusView->setAccessibleName(QStringLiteral("全选 %1").arg(m_titleLabel->text()));
    UIAccessibility::setSelected(m_statusView, isSelected);
}

void RVSelectUsersListHeader::tapSelectStatusView() {
    if (m_clickSelectStatusBlock) {
        m_clickSelectStatusBlock(this, m_section);
    }
}

void RVSelectUsersListHeader::tapContainerView() {
    if (m_clickExpandedStatusBlock) {
        m_clickExpandedStatusBlock(this, m_section);
    }
}

void RVSelectUsersListHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = height();
    m_statusView->setGeometry(16, (h - 23) / 2, 23, 23);
    m_arrowView->setGeometry(m_statusView->geometry().right() + 1 + 16, (h - 10) / 2, 10, 10);
    m_countLabel->setGeometry(width() - 16 - 50, 0, 50, h);
    const int titleLeft = m_arrowView->geometry().right() + 1 + 7;
    m_titleLabel->setGeometry(titleLeft, 0, std::max(0, m_countLabel->x() - 5 - titleLeft), h);
    m_containerView->setGeometry(m_arrowView->x(), 0, std::max(0, width() - 16 - m_arrowView->x()), h);
    m_containerView->raise();
}
