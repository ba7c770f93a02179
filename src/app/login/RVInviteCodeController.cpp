/*
 * Shows a one-field form, sends the entered code to the server and, once it is accepted, stores
 * the inviter in the current account. The text field switches the button on and off; the button
 * starts the request, whose reply either shows an error and leaves the form open or goes on to
 * save and close. isInviteCodeNeeded() decides from the account and a list in UserDefaults whether
 * the form is due, so a success has to change one of the two.
 */
#include "RVInviteCodeController.h"

#include "DeviceProfile.h"
#include "RVAccountManager.h"
#include "RVGradientButton.h"
#include "RVUdpNetwork.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UserDefaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <climits>

namespace {

constexpr double kHudSeconds = 2.0;

// The list holds account uids, so acceptance for one account does not excuse another on the same
// device.
bool acceptedWithoutInviter(int uid) {
    return UserDefaults::standard().arrayForKey(RVInviteCodeController::kAcceptedAccountsKey).contains(uid);
}

void rememberAcceptedWithoutInviter(int uid) {
    QVariantList accounts =
        UserDefaults::standard().arrayForKey(RVInviteCodeController::kAcceptedAccountsKey);
    if (!accounts.contains(uid)) {
        accounts.append(uid);
        UserDefaults::standard().setObject(RVInviteCodeController::kAcceptedAccountsKey, accounts);
    }
}

// The inviter in the reply's data, 0 when it names none.
int inviterFromReply(const QVariant& data) {
    // A reply without the key gives an invalid variant, whose conversion fails, so the result is
    // 0. Zero, negative numbers and numbers above INT_MAX also become 0, so the cast to int cannot
    // overflow.
    const QVariant value = data.toMap().value(QStringLiteral("invitee_guid"));
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok && number > 0 && number <= INT_MAX ? int(number) : 0;
}

} // namespace

RVInviteCodeController::RVInviteCodeController(QObject* parent) : UIViewController(parent) {}

bool RVInviteCodeController::isInviteCodeNeeded() {
    const auto account = RVAccountManager::currentAccount();
    // Uid 7 of type 2 with inviteUid 0 needs a code until commitSucceeded() either sets inviteUid
    // or puts 7 in the stored list. With nobody signed in the account is null and the answer is
    // false.
    return account && account->uid > 0 && account->inviteUid < 1 && account->accountType == 2 &&
           !acceptedWithoutInviter(account->uid);
}

int RVInviteCodeController::inviterFromCode(const QString& code) {
    int end = 0;
    // isDigit() also accepts digits of other scripts, so the second test keeps to ASCII. "12ab"
    // gives 12; "ab12" stops at once and gives 0.
    while (end < code.size() && code.at(end).isDigit() && code.at(end).unicode() < 128) {
        ++end;
    }
    bool ok = false;
    const qlonglong value = code.left(end).toLongLong(&ok);
    // An empty prefix, or one too long for 64 bits, leaves ok false; 2147483648 parses but is
    // above INT_MAX, so it gives 0 as well.
    return ok && value <= INT_MAX ? int(value) : 0;
}

void RVInviteCodeController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    createUI();
}

void RVInviteCodeController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    m_inputTextField->setFocus();
}

void RVInviteCodeController::createUI() {
    const int width = DeviceProfile::current().screenWidth;
    auto* title = new QLabel(QStringLiteral("邀请码"), view());
    title->setFont(UIFontCustomFont::boldSystemFontOfSize(24));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(UIColorXXKit::textBlackColor().name()));
    const int titleTop = DeviceProfile::current().hasBottomInset() ? 116 : 92;
    title->setGeometry(29, titleTop, width - 58, title->sizeHint().height());

    m_inputTextField = new QLineEdit(view());
    m_inputTextField->setPlaceholderText(QStringLiteral("输入邀请码"));
    m_inputTextField->setFont(UIFontCustomFont::kxRegularOfSize(19));
    m_inputTextField->setAlignment(Qt::AlignCenter);
    m_inputTextField->setStyleSheet(
        QStringLiteral(
            "QLineEdit { color: %1; border: 0.5px solid %2; border-radius: 25px; background: white; }")
            .arg(UIColorXXKit::textBlackColor().name(), UIColorXXKit::tableViewSeparatorColor().name()));
    m_inputTextField->ensurePolished(); // the style sheet would otherwise replace the palette below
    QPalette palette = m_inputTextField->palette();
    palette.setColor(QPalette::PlaceholderText, UIColorXXKit::textLightGrayColor());
    m_inputTextField->setPalette(palette);
    m_inputTextField->setGeometry(30, title->geometry().bottom() + 1 + 78, width - 60, 50);
    connect(m_inputTextField, &QLineEdit::textChanged, this,
            [this] { rv_textFieldTextChange(m_inputTextField); });

    m_commitBtn = new RVGradientButton(view());
    m_commitBtn->setTitle(QStringLiteral("立即设置"));
    m_commitBtn->setEnabled(false);
    m_commitBtn->setGeometry(30, m_inputTextField->geometry().bottom() + 1 + 29, width - 60, 50);
    connect(m_commitBtn, &QAbstractButton::clicked, this, &RVInviteCodeController::clickCommitBtn);
}

void RVInviteCodeController::rv_textFieldTextChange(QLineEdit* field) {
    m_commitBtn->setEnabled(!field->text().isEmpty());
}

void RVInviteCodeController::clickCommitBtn() {
    const QString code = m_inputTextField->text();
    rv_showKJSMessage(view(), QStringLiteral("设置中"));
    // The reply may come after the screen is gone; guard is null then and the callback stops.
    QPointer<RVInviteCodeController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kInterface, {{QStringLiteral("id_no"), code}},
        [guard, code](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!guard) {
                return;
            }
            if (status != 0) {
                rv_showError(guard->view(), msg, kHudSeconds);
                return;
            }
            guard->commitSucceeded(code, data);
        });
}

void RVInviteCodeController::commitSucceeded(const QString& code, const QVariant& data) {
    rv_showSuccess(view(), QStringLiteral("设置成功"), kHudSeconds);
    if (const auto account = RVAccountManager::currentAccount()) {
        // The typed code comes first; the reply is asked only when the code gives no number. With
        // code "abc" and invitee_guid 42 in the reply, 42 is stored.
        int inviter = inviterFromCode(code);
        if (inviter < 1) {
            inviter = inviterFromReply(data);
        }
        if (inviter > 0) {
            RVAccountManager::updateCurrentAccount(
                [inviter](RVAccount& changed) { changed.inviteUid = inviter; });
        } else {
            // Accepted, yet no inviter to store: without this the screen would come back for ever.
            rememberAcceptedWithoutInviter(account->uid);
        }
    }
    // Comes after the account is updated, so a check of isInviteCodeNeeded() made once the screen
    // is gone sees the new state.
    dismissViewController(false);
}
