/*
 * Shows which collection account is bound and leads to the page that binds one. The state is read
 * anew from RVAccountManager in showAccount(), which runs once when the view loads and again
 * before each appearance; no copy is kept here. Since the holder text can change its height, each
 * refresh also asks for a new layout, and viewDidLayoutSubviews() then measures the label.
 */
#include "RVBindInfoController.h"

#include "AttributedLabel.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVAccountManager.h"
#include "RVBindAliController.h"
#include "RVButton.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIView.h"

#include <QLabel>

RVBindInfoController::RVBindInfoController(QObject* parent) : UIViewController(parent) {}

void RVBindInfoController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("我的账户"));
    m_logo = new UIImageView(ImageAssets::image(QStringLiteral("icon_alipay_logo")), view());
    m_titleLabel = RVMineViews::label(view(), UIFontCustomFont::systemFontOfSize(18),
                                      UIColorXXKit::textBlackColor(), QString());
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_holderLabel = new AttributedLabel(view());
    // No line limit: the holder's name and account take at least two lines, and long ones may
    // wrap.
    m_holderLabel->setNumberOfLines(0);
    m_holderLabel->setAlignment(Qt::AlignHCenter);
    m_changeBtn = new RVButton(view());
    m_changeBtn->setTitleColor(UIColorXXKit::colorWithHexString(QStringLiteral("#FF174B")));
    m_changeBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(13));
    connect(m_changeBtn, &RVButton::clicked, this, &RVBindInfoController::clickChangeBtn);
    // Comes last because it writes to the labels and the button created above.
    showAccount();
}

void RVBindInfoController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Back from the binding page it opened, the page shows the account bound there.
    showAccount();
}

// One flag, bound, picks the title, the holder text and the button text together, so the three
// can't disagree. RVBindAliController stores type 2, which counts as bound here.
void RVBindInfoController::showAccount() {
    const auto account = RVAccountManager::currentAccount();
    // Only a bound account is shown; with none the page says so instead of an empty holder.
    const bool bound = account && account->collectionType != 0;
    m_titleLabel->setText(bound ? QStringLiteral("已添加支付宝") : QStringLiteral("未添加收款账户"));
    if (bound) {
        // The line separator breaks the line between name and account without starting a new
        // paragraph, and the two runs differ in colour only.
        m_holderLabel->setAttributedText(AttributedStringBuilder()
                                             .append(account->realName + QChar(QChar::LineSeparator))
                                             .font(UIFontCustomFont::systemFontOfSize(16))
                                             .color(UIColorXXKit::textBlackColor())
                                             .append(account->collectionAccount)
                                             .font(UIFontCustomFont::systemFontOfSize(16))
                                             .color(UIColorXXKit::textLightGrayColor())
                                             .lineSpacing(13)
                                             .build());
    } else {
        // Cleared explicitly, or a name and account shown earlier would stay under the title that
        // says none is added.
        m_holderLabel->setAttributedText(AttributedString());
    }
    m_changeBtn->setTitle(bound ? QStringLiteral("更换收款账户") : QStringLiteral("添加收款账户"));
    // The holder's height depends on the text just set, so the old geometry may no longer fit.
    UIView::setNeedsLayout(view());
}

void RVBindInfoController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const int width = view()->width();
    m_logo->setGeometry((width - 60) / 2, 66, 60, 60);
    m_titleLabel->setGeometry(16, 66 + 60 + 15, width - 32, 21);
    // Logo top 66, its height 60, gap 15, title height 21 and gap 27 put the holder at y 189. A
    // change to the logo's or title's geometry above has to be repeated in this sum.
    const int holderTop = 66 + 60 + 15 + 21 + 27;
    m_holderLabel->setGeometry(16, holderTop, width - 32, m_holderLabel->heightForWidth(width - 32));
    // The button hangs from the bottom edge: its top is at height - 84 on a device with a bottom
    // inset and at height - 50 on others.
    const int bottom = DeviceProfile::current().hasBottomInset() ? 44 : 10;
    m_changeBtn->setGeometry((width - 85) / 2, view()->height() - bottom - 40, 85, 40);
}

void RVBindInfoController::clickChangeBtn() {
    // The new page is created inside the test, so without a navigation stack none is made and the
    // click does nothing.
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(new RVBindAliController(), true);
    }
}
