/*
 * Builds the two-field form for a payout account and sends it to the server. Each text change
 * comes back through the field delegate and refreshes the button, which holds the text for
 * whatever is still missing. A tap with both fields filled sets m_requesting, sends the request
 * and leaves the rest to the reply handler. That handler stores the account, posts the
 * notification and pops the page, in that order, and it can run after the page is gone.
 */
#include "RVBindAliController.h"

#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVGradientButton.h"
#include "RVMineController.h"
#include "RVMineViews.h"
#include "RVUdpNetwork.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QLabel>

namespace {
constexpr int kFieldMaxLength = 20;
constexpr int kFieldHeight = 60;
constexpr double kHudDuration = 2.0;
} // namespace

// Creates no widgets: the fields, lines and button come in viewDidLoad, so the accessors return
// null until then.
RVBindAliController::RVBindAliController(QObject* parent) : UIViewController(parent) {}

void RVBindAliController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("添加收款账户"));
    m_nameTextField = makeField(QStringLiteral("姓名"), QStringLiteral("输入姓名"));
    m_accountTextField = makeField(QStringLiteral("支付宝号"), QStringLiteral("请输入支付宝账号"));
    m_accountTextField->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_upperLine = RVMineViews::hairline(view());
    m_lowerLine = RVMineViews::hairline(view());
    m_commitBtn = new RVGradientButton(view());
    m_commitBtn->setTitle(QStringLiteral("确认提交"));
    // Needs both fields and the button to exist, since missingText() reads the fields and the
    // result is set on the button. Run here, it gives the empty form its missing text before the
    // first keystroke.
    updateCommitBtn();
    connect(m_commitBtn, &RVGradientButton::clicked, this, &RVBindAliController::clickCommitBtn);
}

// Both rows share this set-up, so the length limit and the delegate that drives the button are the
// same for the name and the account.
RVTextField* RVBindAliController::makeField(const QString& caption, const QString& placeholder) {
    auto* field = new RVTextField(view());
    field->setTextFieldType(RVTextField::kTypePlain);
    field->setFont(UIFontCustomFont::systemFontOfSize(16));
    field->setMaxLength(kFieldMaxLength);
    field->setPlaceholderText(placeholder);
    field->setPlaceholderColor(UIColorXXKit::textLightGrayColor());
    field->setRvDelegate(this);
    // The caption sits in a fixed 78-point left view as tall as the field, so the typed text of
    // both rows starts at the same x.
    auto* left = new QWidget();
    left->resize(78, kFieldHeight);
    QLabel* label = RVMineViews::label(left, UIFontCustomFont::systemFontOfSize(16),
                                       UIColorXXKit::textBlackColor(), caption);
    label->setGeometry(0, 0, 78, kFieldHeight);
    field->setLeftView(left);
    field->setLeftViewMode(RVTextField::ViewMode::Always);
    return field;
}

void RVBindAliController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const int width = view()->width();
    m_nameTextField->setGeometry(16, 0, width - 32, kFieldHeight);
    m_accountTextField->setGeometry(16, kFieldHeight, width - 32, kFieldHeight);
    // The fields start at x 16 and their captions are 78 wide, ending at 94; the lines start just
    // after that, at 97, and run to the right edge. The upper one lies at y 60, where the account
    // field begins, and the lower one at y 119, the last point of that field. Both were created
    // after the fields, so they draw on top of them.
    m_upperLine->setGeometry(97, kFieldHeight, width - 97, 1);
    m_lowerLine->setGeometry(97, kFieldHeight * 2 - 1, width - 97, 1);
    m_commitBtn->setGeometry(17, kFieldHeight * 2 + 30, width - 34, 48);
}

void RVBindAliController::rv_textFieldTextChange(RVTextField*) {
    updateCommitBtn();
}

// The empty string is the signal that nothing is missing, so each combination of empty fields must
// map to a text of its own: both, name alone, account alone.
QString RVBindAliController::missingText() const {
    const bool noName = m_nameTextField->text().isEmpty();
    const bool noAccount = m_accountTextField->text().isEmpty();
    if (noName && noAccount) {
        return kNoNameNorAccountText;
    }
    return noName ? kNoNameText : noAccount ? kNoAccountText : QString();
}

// Until both fields are filled the button looks unavailable yet stays a stop that says what is
// missing; it is off only while the request runs.
void RVBindAliController::updateCommitBtn() {
    m_commitBtn->setEnabled(!m_requesting);
    m_commitBtn->setMissing(missingText());
}

void RVBindAliController::clickCommitBtn() {
    // The flag is tested first, so a second click during a request sends nothing and shows no
    // hint. Otherwise rv_showMissing() decides, and a true result ends the click before anything
    // is read or sent.
    if (m_requesting || rv_showMissing(view(), m_commitBtn)) {
        return;
    }
    // Copies taken now go both into the request and into the reply handler, so the account stored
    // later is the one that was sent, even if a field is edited while waiting.
    const QString name = m_nameTextField->text();
    const QString account = m_accountTextField->text();
    // Set before the button is refreshed, because updateCommitBtn() derives the enabled state from
    // this flag.
    m_requesting = true;
    updateCommitBtn();
    rv_showKJSMessage(view(), QStringLiteral("绑定中"));
    view()->setFocus();
    // The handler captures this pointer and not the page itself: QPointer turns null when the page
    // is destroyed, and each use below tests it.
    QPointer<RVBindAliController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kInterface,
        {{QStringLiteral("real_name"), name},
         {QStringLiteral("collection_account"), account},
         {QStringLiteral("type"), QString::number(kAlipayCollectionType)}},
        [guard, name, account](unsigned int status, int, const QString& msg, const QVariant&) {
            // Cleared for success and failure alike, ahead of the status test, so that after an
            // error the button works again and the typed text can be resent.
            if (guard) {
                guard->m_requesting = false;
                guard->updateCommitBtn();
            }
            if (status != 0) {
                if (guard) {
                    rv_showError(guard->view(), msg, kHudDuration);
                }
                return;
            }
            if (guard) {
                rv_showSuccess(guard->view(), QStringLiteral("设置成功"), kHudDuration);
            }
            // Outside the guard on purpose: the server has already accepted the account, so the
            // local copy must follow whether or not the page still exists.
            RVAccountManager::updateCurrentAccount([&](RVAccount& signedIn) {
                signedIn.collectionType = kAlipayCollectionType;
                signedIn.realName = name;
                signedIn.collectionAccount = account;
            });
            // Posted after the update, so an observer that reads the current account finds the new
            // values.
            NotificationCenter::defaultCenter().post(RVMineController::kProfileChangedNotification);
            // Tested again because observers have just run; the controller may also sit in no
            // navigation stack, and then nothing is popped.
            if (guard) {
                if (UINavigationController* navigation = guard->navigationController()) {
                    navigation->popViewController(true);
                }
            }
        });
}
