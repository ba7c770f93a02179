#include "RVForwardDoneAlertView.h"

#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "RVButton.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UIView.h"

#include <QLabel>

namespace {
constexpr int kSideMargin = 20;
constexpr int kButtonRow = 50;

RVButton* makeButton(const QString& title, QWidget* parent) {
    auto* button = new RVButton(parent);
    button->setTitle(title);
    button->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    button->setTitleColor(UIColorXXKit::buttonNormalBackgroundColor());
    button->setTitleColor(UIColorXXKit::buttonHighlightedBackgroundColor(), RVButton::State::Highlighted);
    return button;
}
} // namespace

RVForwardDoneAlertView::RVForwardDoneAlertView(const QRect& frame, bool onlyContinueBtn, QWidget* parent)
    : QWidget(parent) {
    setGeometry(frame);
    commonInit(onlyContinueBtn);
}

void RVForwardDoneAlertView::commonInit(bool onlyContinueBtn) {
    m_dim = new QWidget(this);
    UIView::setBackgroundColor(m_dim, QColor(0, 0, 0, int(0.4 * 255)));
    m_box = new QWidget(this);
    UIView::setBackgroundColor(m_box, Qt::white);
    UIAccessibility::setRole(m_box, QAccessible::Dialog);
    m_box->setAccessibleName(QStringLiteral("转发成功"));
    // Escape takes the dialog down and leaves the person on the screen, as 继续转发 does.
    UIKeyboardNavigation::setEscape(m_box, [this] { clickContinueBtn(); });
    m_titleLabel = new QLabel(QStringLiteral("提示"), m_box);
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(17));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    setLabelColor(m_titleLabel, UIColorXXKit::textBlackColor());
    m_closeButton = new RVButton(m_box);
    m_closeButton->setImageNamed(QStringLiteral("icon_common_forward_close"));
    m_closeButton->setAccessibleName(QStringLiteral("关闭"));
    connect(m_closeButton, &RVButton::clicked, this, &RVForwardDoneAlertView::clickCloseBtn);
    m_messageLabel = new QLabel(QStringLiteral("转发成功"), m_box);
    m_messageLabel->setFont(UIFontCustomFont::systemFontOfSize(15));
    setLabelColor(m_messageLabel, UIColorXXKit::textBlackColor());
    m_tick = new UIImageView(ImageAssets::image(QStringLiteral("icon_common_roundselect_selected")), m_box);
    m_separator = new QWidget(m_box);
    UIView::setBackgroundColor(m_separator, UIColorXXKit::tableViewSeparatorColor());
    m_continueButton = makeButton(QStringLiteral("继续转发"), m_box);
    connect(m_continueButton, &RVButton::clicked, this, &RVForwardDoneAlertView::clickContinueBtn);
    if (!onlyContinueBtn) {
        m_divider = new QWidget(m_box);
        UIView::setBackgroundColor(m_divider, UIColorXXKit::tableViewSeparatorColor());
        m_chatButton = makeButton(QStringLiteral("进入会话"), m_box);
        connect(m_chatButton, &RVButton::clicked, this, &RVForwardDoneAlertView::clickChatBtn);
    }
}

void RVForwardDoneAlertView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_dim->setGeometry(rect());
    const int boxWidth = width() - 2 * kSideMargin;
    // title 22 + 19, message 27 + 15, separator 22 below the tick's bottom, then the button row.
    const int messageTop = 22 + 19 + 27;
    const int tickBottom = messageTop + 15 / 2 + 16;
    const int separatorTop = tickBottom + 22;
    const int boxHeight = separatorTop + 1 + kButtonRow;
    m_box->setGeometry(kSideMargin, (height() - boxHeight) / 2, boxWidth, boxHeight);
    m_titleLabel->setGeometry(0, 22, boxWidth, 19);
    m_closeButton->setGeometry(boxWidth - 30, 0, 30, 30);
    const int messageWidth = m_messageLabel->sizeHint().width();
    const int messageLeft = boxWidth / 2 + 15 - messageWidth / 2;
    m_messageLabel->setGeometry(messageLeft, messageTop, messageWidth, 15);
    m_tick->setGeometry(messageLeft - 10 - 32, messageTop + 15 / 2 - 16, 32, 32);
    m_separator->setGeometry(0, separatorTop, boxWidth, 1);
    const int rowTop = separatorTop + 1;
    if (m_chatButton) {
        m_divider->setGeometry(boxWidth / 2, rowTop, 1, kButtonRow);
        m_continueButton->setGeometry(0, rowTop, boxWidth / 2, kButtonRow);
        m_chatButton->setGeometry(boxWidth / 2 + 1, rowTop, boxWidth - boxWidth / 2 - 1, kButtonRow);
    } else {
        m_continueButton->setGeometry(0, rowTop, boxWidth, kButtonRow);
    }
}

void RVForwardDoneAlertView::hidView() {
    hide();
    setParent(nullptr);
}

void RVForwardDoneAlertView::clickCloseBtn() {
    hidView();
    if (m_delegate) {
        m_delegate->forwardDoneViewClickCloseBtn();
    }
}

void RVForwardDoneAlertView::clickContinueBtn() {
    hidView();
    if (m_delegate) {
        m_delegate->forwardDoneViewClickContinueBtn();
    }
}

void RVForwardDoneAlertView::clickChatBtn() {
    hidView();
    if (m_delegate) {
        m_delegate->forwardDoneViewClickChatBtn(m_chatUser);
    }
}
