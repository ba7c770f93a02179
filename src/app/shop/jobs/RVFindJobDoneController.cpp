/*
 * Builds the confirmation screen of a job sign-up: an icon, a two-part message and a button,
 * stacked from top to bottom. Each piece is pinned to the one above it, so viewDidLoad has to
 * create them in that order. The button leads to clickDoneBtn, which pops this screen off its
 * navigation stack.
 */
#include "RVFindJobDoneController.h"

#include "AttributedLabel.h"
#include "AttributedString.h"
#include "ConstraintMaker.h"
#include "ImageAssets.h"
#include "RVGradientButton.h"
#include "RVScreenRegistry.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIView.h"

namespace {

// The vertical offsets add up from the top of the view: the icon spans 117 to 187, and the message
// starts 29 below it, at 216.
constexpr int kIconTop = 117;
constexpr int kIconSize = 70;
constexpr int kMessageTop = 29;
constexpr int kMessageSideInset = 20;
constexpr int kButtonTop = 37;
constexpr int kButtonWidth = 284;
constexpr int kButtonHeight = 44;
constexpr double kLineSpacing = 14;

} // namespace

RVFindJobDoneController::RVFindJobDoneController(QObject* parent) : UIViewController(parent) {}

void RVFindJobDoneController::registerScreen() {
    // The factory ignores its string argument, since this screen takes no parameters.
    RVScreenRegistry::registerScreen(QStringLiteral("RVFindJobDoneController"),
                                     [](const QString&) { return new RVFindJobDoneController(); });
}

void RVFindJobDoneController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("提交成功"));

    auto* icon = new UIImageView(ImageAssets::image(QStringLiteral("icon_commit_done")), view());
    makeConstraints(icon, [](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(kIconTop);
        make.centerX().equalToSuperview();
        make.width().height().equalTo(kIconSize);
    });

    m_messageLabel = new AttributedLabel(view());
    // Zero lifts the line limit, so the long second sentence can wrap instead of being cut off.
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setAlignment(Qt::AlignHCenter);
    // Font and colour follow the piece of text they apply to: size 20 in black for the heading,
    // size 15 in dark grey for the explanation.
    m_messageLabel->setAttributedText(
        AttributedStringBuilder()
            .append(QStringLiteral("提交成功"))
            .font(UIFontCustomFont::systemFontOfSize(20))
            .color(UIColorXXKit::textBlackColor())
            .append(QString(QChar::LineSeparator)) // a break inside the text, as the label lays it out
            .append(QStringLiteral("您的资料已提交成功，24小时内会有工作人员跟你联系，请保持手机畅通"))
            .font(UIFontCustomFont::systemFontOfSize(15))
            .color(UIColorXXKit::textDarkGrayColor())
            .lineSpacing(kLineSpacing)
            .build());
    // Pinning both sides fixes the width the text wraps in: a view 375 wide leaves 375 - 2 * 20 =
    // 335. No height is set, so it has to come from the wrapped text.
    makeConstraints(m_messageLabel, [icon](ConstraintMaker& make) {
        make.top().equalTo(icon, ConstraintAttribute::Bottom).offset(kMessageTop);
        make.left().equalToSuperview().offset(kMessageSideInset);
        make.right().equalToSuperview().offset(-kMessageSideInset);
    });

    m_doneBtn = new RVGradientButton(view());
    m_doneBtn->setTitle(QStringLiteral("我知道了"));
    m_doneBtn->setTitleColor(Qt::white);
    makeConstraints(m_doneBtn, [this](ConstraintMaker& make) {
        make.centerX().equalToSuperview();
        // Hangs from the message's bottom edge, so the button moves down when a narrow screen
        // makes the text take more lines.
        make.top().equalTo(m_messageLabel, ConstraintAttribute::Bottom).offset(kButtonTop);
        make.width().equalTo(kButtonWidth);
        make.height().equalTo(kButtonHeight);
    });
    connect(m_doneBtn, &QAbstractButton::clicked, this, &RVFindJobDoneController::clickDoneBtn);
}

void RVFindJobDoneController::clickDoneBtn() {
    // Without a navigation controller there is nothing to pop, and the click does nothing.
    if (navigationController()) {
        navigationController()->popViewController(true);
    }
}
