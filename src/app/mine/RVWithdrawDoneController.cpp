/*
 * Builds the screen shown after a payout and leads back from it. viewDidLoad creates the icon,
 * message and button, and viewDidLayoutSubviews stacks them using the view's current width, so
 * viewDidLoad must have run first. A tap on the button reaches clickDoneBtn, which pops the
 * screen.
 */
#include "RVWithdrawDoneController.h"

#include "AttributedLabel.h"
#include "ImageAssets.h"
#include "RVGradientButton.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIView.h"

RVWithdrawDoneController::RVWithdrawDoneController(QObject* parent) : UIViewController(parent) {}

void RVWithdrawDoneController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("提现成功"));
    m_icon = new UIImageView(ImageAssets::image(QStringLiteral("icon_commit_done")), view());
    auto* message = new AttributedLabel(view());
    message->setNumberOfLines(0);
    message->setAlignment(Qt::AlignHCenter);
    message->setAttributedText(AttributedStringBuilder()
                                   .append(QStringLiteral("提现成功") + QChar(QChar::LineSeparator))
                                   .font(UIFontCustomFont::systemFontOfSize(20))
                                   .color(UIColorXXKit::textBlackColor())
                                   .append(QStringLiteral("预计1个工作日内到账您的支付宝账号"))
                                   .font(UIFontCustomFont::systemFontOfSize(15))
                                   .color(UIColorXXKit::textDarkGrayColor())
                                   .lineSpacing(14)
                                   .build());
    m_message = message;
    m_doneBtn = new RVGradientButton(view());
    m_doneBtn->setTitle(QStringLiteral("完成"));
    connect(m_doneBtn, &RVGradientButton::clicked, this, &RVWithdrawDoneController::clickDoneBtn);
}

void RVWithdrawDoneController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const int width = view()->width();
    // Centred with integer division: in a view 375 wide the icon starts at (375 - 70) / 2 = 152.
    m_icon->setGeometry((width - 70) / 2, 117, 70, 70);
    const int messageTop = 117 + 70 + 29;
    // The height depends on where the text wraps, so it is measured at the same width the label
    // gets. The button follows it: with a message 60 high, its top is 216 + 60 + 37 = 313.
    const int messageHeight = m_message->heightForWidth(width - 32);
    m_message->setGeometry(16, messageTop, width - 32, messageHeight);
    m_doneBtn->setGeometry((width - 284) / 2, messageTop + messageHeight + 37, 284, 44);
}

void RVWithdrawDoneController::clickDoneBtn() {
    // Outside a navigation stack there is nothing to pop, and the tap does nothing.
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewController(true);
    }
}
