/*
 * Takes an amount to withdraw and sends it as one request at a time. m_balance feeds both the
 * available-balance label and 全部, while the states of 全部 and the commit button are worked out from
 * the field's text after each change. m_requesting blocks a second send until the reply arrives;
 * success empties the field, pushes the done page and fetches the account again for the remaining
 * balance. The commit button's place depends on m_keyboardTop, which a tracker reports while the
 * page is shown.
 */
#include "RVWithdrawController.h"

#include "AttributedLabel.h"
#include "DecimalText.h"
#include "ImageAssets.h"
#include "KeyboardTracker.h"
#include "RVAccountManager.h"
#include "RVButton.h"
#include "RVGradientButton.h"
#include "RVMineViews.h"
#include "RVUdpNetwork.h"
#include "RVWithdrawDoneController.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QAccessible>
#include <QLabel>

namespace {
// The starting limit; clickAllBtn() raises it when the whole balance needs more characters.
constexpr int kAmountMaxLength = 10;
constexpr double kErrorDuration = 2.0;
constexpr int kCommitHeight = 44;
constexpr int kKeyboardGap = 10;

// 全部: checked while the field holds the whole balance, so a reader hears which amount is
// chosen; the check follows the field, never the press itself.
class WholeBalanceButton : public RVButton {
public:
    explicit WholeBalanceButton(QWidget* parent) : RVButton(parent) { setCheckable(true); }

protected:
    // Being empty, this keeps a click from toggling the check, which is left to setChecked() in
    // updateAllBtn(). Otherwise a press with no balance to fill in would check the button for a
    // moment.
    void nextCheckState() override {}
};

} // namespace

RVWithdrawController::RVWithdrawController(QObject* parent) : UIViewController(parent) {}

// Defined where KeyboardTracker.h is included, because the unique_ptr needs the complete type to
// delete the tracker.
RVWithdrawController::~RVWithdrawController() = default;

void RVWithdrawController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("提现"));
    createUI();
    // Comes after createUI(), since the tracker's handler moves the commit button and measures
    // from the balance label.
    addKeyboardCtl();
}

void RVWithdrawController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // On the first appearance the tracker from viewDidLoad() is still there; a new one is needed
    // when the page comes back after viewDidDisappear() dropped it.
    if (!m_keyboardTracker) {
        addKeyboardCtl();
    }
}

void RVWithdrawController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // The tracker goes first so that it reports no further frame, then the stored top is cleared,
    // and the button returns to its resting place.
    m_keyboardTracker.reset();
    m_keyboardTop.reset();
    placeCommitBtn();
}

// As the job form raises its 确认提交: on the small phone the number pad covered half of it.
void RVWithdrawController::addKeyboardCtl() {
    m_keyboardTracker = std::make_unique<KeyboardTracker>(view());
    QPointer<RVWithdrawController> guard(this);
    m_keyboardTracker->setHandler([guard](const QRect& keyboardFrame, bool, bool closing) {
        if (guard) {
            // placeCommitBtn() compares this top with positions inside view(), so both must be in
            // the same coordinates. A closing keyboard counts as none.
            guard->m_keyboardTop = closing ? std::nullopt : std::optional<int>(keyboardFrame.top());
            guard->placeCommitBtn();
        }
    });
}

void RVWithdrawController::createUI() {
    const auto account = RVAccountManager::currentAccount();
    m_balance = account ? account->amount : QString();
    QWidget* root = view();
    m_logo = new UIImageView(ImageAssets::image(QStringLiteral("icon_alipay_logo")), root);
    m_nameLabel = RVMineViews::label(root, UIFontCustomFont::boldSystemFontOfSize(16),
                                     UIColorXXKit::textBlackColor(), account ? account->realName : QString());
    m_accountLabel =
        RVMineViews::label(root, UIFontCustomFont::systemFontOfSize(14), UIColorXXKit::textDarkGrayColor(),
                           account ? account->collectionAccount : QString());
    m_band = new QWidget(root);
    RVMineViews::fill(m_band, UIColorXXKit::commonBackgroundColor());
    m_amountTitle = RVMineViews::label(root, UIFontCustomFont::systemFontOfSize(15),
                                       UIColorXXKit::textBlackColor(), QStringLiteral("提现金额"));
    m_accountTextField = new RVTextField(root);
    m_accountTextField->setTextFieldType(RVTextField::kTypeAmount);
    m_accountTextField->setFont(UIFontCustomFont::boldSystemFontOfSize(34));
    m_accountTextField->setMaxLength(kAmountMaxLength);
    m_accountTextField->setPlaceholderText(QStringLiteral("请输入提现金额"));
    m_accountTextField->setPlaceholderColor(UIColorXXKit::textLightGrayColor());
    m_accountTextField->setRvDelegate(this);
    auto* all = new WholeBalanceButton(root);
    all->setTitle(QStringLiteral("全部"));
    all->setTitleColor(UIColorXXKit::buttonNormalBackgroundColor());
    all->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    connect(all, &RVButton::clicked, this, &RVWithdrawController::clickAllBtn);
    m_allBtn = all;
    m_line = RVMineViews::hairline(root);
    m_availableLabel = RVMineViews::label(root, UIFontCustomFont::systemFontOfSize(15),
                                          UIColorXXKit::textLightGrayColor(), QString());
    // Needs the label it writes to, and also the field and 全部, whose check it brings up to date;
    // so it follows the creation of all three.
    showBalance(m_balance);
    m_commitBtn = new RVGradientButton(root);
    m_commitBtn->setTitle(QStringLiteral("确认提交"));
    updateCommitBtn();
    connect(m_commitBtn, &RVGradientButton::clicked, this, &RVWithdrawController::clickCommitBtn);
    auto* rules = new AttributedLabel(root);
    rules->setNumberOfLines(0);
    // Qt's text layout breaks a line within a paragraph at the line separator character, so each
    // newline of the rules is turned into one.
    rules->setAttributedText(
        AttributedStringBuilder()
            .append(QString(kRulesText).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator)))
            .font(UIFontCustomFont::systemFontOfSize(13))
            .color(UIColorXXKit::textLightGrayColor())
            .lineSpacing(7)
            .build());
    m_rulesLabel = rules;
}

void RVWithdrawController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const int width = view()->width();
    m_logo->setGeometry(20, 20, 44, 44);
    m_nameLabel->setGeometry(20 + 44 + 12, 21, width - 96, 20);
    m_accountLabel->setGeometry(20 + 44 + 12, 64 - 16, width - 96, 16);
    m_band->setGeometry(0, 64 + 20, width, 9);
    // From here down the tops are 125 for the title, 145 for the field, 215 for the line, 231 for
    // the balance, 286 for the commit button and 366 for the rules.
    const int titleTop = 64 + 20 + 9 + 32;
    m_amountTitle->setGeometry(16, titleTop, width - 32, 17);
    const int fieldTop = titleTop + 17 + 3;
    m_accountTextField->setGeometry(16, fieldTop, width - 16 - 62, 70);
    m_allBtn->setGeometry(width - 70, fieldTop + 15, 70, 40);
    m_line->setGeometry(16, fieldTop + 70, width - 16, 1);
    m_availableLabel->setGeometry(16, fieldTop + 70 + 16, width - 32, 19);
    // Used just to place the rules below the button's resting position, so they stay put when the
    // keyboard raises the button. It has to agree with the top that placeCommitBtn() works out
    // from the label.
    const int commitTop = fieldTop + 70 + 16 + 19 + 36;
    const int rulesTop = commitTop + kCommitHeight + 36;
    m_rulesLabel->setGeometry(16, rulesTop, width - 32, m_rulesLabel->heightForWidth(width - 32));
    placeCommitBtn();
}

void RVWithdrawController::placeCommitBtn() {
    const int width = view()->width();
    // QRect::bottom() is one less than top plus height, hence the 1: a label at 231 with a height
    // of 19 ends at 250, and the button rests at 286.
    const int available = m_availableLabel->geometry().bottom() + 1;
    int top = available + 36;
    // With the balance ending at 250, a keyboard top of 320 puts the button at 320 - 10 - 44 =
    // 266. A top of 300 would give 246, which is held at 260, 10 below the balance.
    if (m_keyboardTop) {
        // Never over the balance above it: a keyboard higher still covers the button's foot.
        top =
            std::max(available + kKeyboardGap, std::min(top, *m_keyboardTop - kKeyboardGap - kCommitHeight));
    }
    const QRect frame(16, top, width - 32, kCommitHeight);
    // Layout passes and keyboard reports both end here, so a frame that has not changed is not set
    // again.
    if (m_commitBtn->geometry() != frame) {
        UIView::setFrame(m_commitBtn, frame);
    }
}

QString RVWithdrawController::wholeAmount() const {
    // From the balance's exact cents, with as few decimals as it needs: a float would round a
    // large balance to another amount.
    const auto cents = DecimalText::toCents(m_balance);
    // Empty for a balance that can't be read, is zero or is negative, which callers take as
    // nothing to fill in. 1250 cents become 12.5.
    return cents && *cents > 0 ? DecimalText::fromCentsShortest(*cents) : QString();
}

void RVWithdrawController::clickAllBtn() {
    const QString amount = wholeAmount();
    if (!amount.isEmpty()) {
        // The limit is raised before the text is set, so that it can't cut the amount: 12345678.95
        // has 11 characters against a limit of 10. It stays raised afterwards.
        if (amount.size() > m_accountTextField->maxLength()) {
            m_accountTextField->setMaxLength(int(amount.size()));
        }
        m_accountTextField->setText(amount);
        // The focus stays on 全部: the field tells a reader its new value.
        QAccessibleValueChangeEvent filled(m_accountTextField, amount);
        QAccessible::updateAccessibility(&filled);
    }
    // Both buttons are refreshed even when there was nothing to fill in or the field already held
    // the amount.
    updateAllBtn();
    updateCommitBtn();
}

void RVWithdrawController::updateAllBtn() {
    const QString whole = wholeAmount();
    // The first test matters when there is no balance: an empty field would otherwise equal the
    // empty whole amount and show 全部 as checked.
    m_allBtn->setChecked(!whole.isEmpty() && m_accountTextField->text() == whole);
}

void RVWithdrawController::rv_textFieldTextChange(RVTextField*) {
    updateAllBtn();
    updateCommitBtn();
}

// An empty result means the amount may be sent. An empty field and an amount that is not above
// zero get different messages, so emptiness is tested first.
QString RVWithdrawController::missingText() const {
    const QString amount = m_accountTextField->text();
    if (amount.isEmpty()) {
        return kNoAmountText;
    }
    return DecimalText::isPositive(amount) ? QString() : kNoPositiveAmountText;
}

// Until an amount above 0 is typed the button looks unavailable yet stays a stop that says what
// is missing; it is off only while the request runs, so one tap sends one payout.
void RVWithdrawController::updateCommitBtn() {
    m_commitBtn->setEnabled(!m_requesting);
    m_commitBtn->setMissing(missingText());
}

void RVWithdrawController::clickCommitBtn() {
    // A true result from rv_showMissing() ends the tap. It goes by the text last given to
    // setMissing(), which is why each change of the field calls updateCommitBtn().
    if (m_requesting || rv_showMissing(view(), m_commitBtn)) {
        return;
    }
    // Set before the request goes out, so that a reply arriving at once clears the flag instead of
    // having it set again after it.
    m_requesting = true;
    updateCommitBtn();
    rv_showKJSMessage(view(), QStringLiteral("请求中"));
    QPointer<RVWithdrawController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kInterface, {{QStringLiteral("amount"), m_accountTextField->text()}},
        [guard](unsigned int status, int, const QString& msg, const QVariant&) {
            if (!guard) {
                return;
            }
            // Cleared before the status is looked at, so that a failure also gives the button
            // back; the amount stays in the field for another try.
            guard->m_requesting = false;
            guard->updateCommitBtn();
            if (status != 0) {
                rv_showError(guard->view(), msg, kErrorDuration);
                return;
            }
            rv_hideHUD(guard->view());
            guard->withdrawalDone();
        });
}

void RVWithdrawController::withdrawalDone() {
    // The payout is made: the form must not offer to send it a second time, and 完成 comes back
    // to the balance that is left, not the one before.
    m_accountTextField->setText(QString());
    updateAllBtn();
    updateCommitBtn();
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(new RVWithdrawDoneController(), true);
    }
    // The refresh runs whether or not the done page could be pushed. The page is held by QPointer
    // because it may be closed before the answer comes.
    QPointer<RVWithdrawController> guard(this);
    RVAccountManager::reqCurrentUserInfoComplicationBlock([guard](bool refreshed) {
        const auto account = RVAccountManager::currentAccount();
        // If the refresh fails, the balance shown before stays in place.
        if (guard && refreshed && account) {
            guard->showBalance(account->amount);
        }
    });
}

void RVWithdrawController::showBalance(const QString& balance) {
    // The raw text is kept for the exact cents in wholeAmount(); displayAmount() shapes just what
    // the label shows.
    m_balance = balance;
    m_availableLabel->setText(QStringLiteral("可提现:￥%1").arg(RVMineViews::displayAmount(m_balance)));
    if (m_allBtn) {
        updateAllBtn();
    }
}
