/*
 * Takes a phone number and a short code and turns them into a signed-in account. Editing the
 * number regroups it and decides whether an SMS code may be asked for; a request for a code sets
 * m_codeRequested, without which the screen neither starts a login by itself nor enables the login
 * button. The last code digit or that button leads to loginHandle(), whose reply stores the
 * account, dismisses the screen and runs the opener's handler. The layout is computed by hand from
 * m_countBtnWidth, so a change of that width needs a new layout pass.
 */
#include "RVLoginAccountController.h"

#include "DeviceProfile.h"
#include "KTCodeSplitInputView.h"
#include "KeyboardManager.h"
#include "Log.h"
#include "RVAccountManager.h"
#include "RVCountDownButton.h"
#include "RVGradientButton.h"
#include "RVInterfaceConfig.h"
#include "RVScreenRegistry.h"
#include "RVUdpNetwork.h"
#include "RVVerificationCodeMessage.h"
#include "SoftKeyboard.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UINavigationBarHairline.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

constexpr double kSmsErrorSeconds = 2.0;
constexpr double kShortHudSeconds = 1.2;
constexpr double kLoginErrorSeconds = 1.0;
// The count button is 75 wide for the seconds left and 105 for the longer retry title; before the
// first countdown it is 85.
constexpr int kCountingWidth = 75;
constexpr int kRetryWidth = 105;
constexpr int kMargin = 30;

const QString kPrivateProtocol = QStringLiteral("privateProtocol");
const QString kUserProtocol = QStringLiteral("userProtocol");

// A tick button that draws its two pictures for its two states.
RVButton* makeTickButton(QWidget* parent) {
    auto* tick = new RVButton(parent);
    tick->setCheckable(true);
    tick->setImageNamed(QStringLiteral("icon_login_protocol_agree_normal"));
    return tick;
}

void showTickState(RVButton* tick) {
    tick->setImageNamed(tick->isChecked() ? QStringLiteral("icon_login_protocol_agree_selected")
                                          : QStringLiteral("icon_login_protocol_agree_normal"));
}

} // namespace

RVLoginAccountController::RVLoginAccountController(QObject* parent) : UIViewController(parent) {}

RVLoginAccountController::~RVLoginAccountController() {
    // The code view is null when the view was never loaded. Otherwise the link back is cut here,
    // so the code view cannot report a text change to a delegate that is being destroyed.
    if (m_codeView) {
        m_codeView->setDelegate(nullptr);
    }
}

void RVLoginAccountController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    // The flag shapes the bar only here, so the opener has to set it before the view loads. When
    // it is off, both the back button and the swipe go, as either one alone would still let the
    // user leave.
    if (m_enableReturn) {
        auto* back = new RVButton();
        back->setAccessibleName(QStringLiteral("返回"));
        back->setImageNamed(QStringLiteral("icon_nav_back_normal"));
        back->setImageNamed(QStringLiteral("icon_nav_back_high"), RVButton::State::Highlighted);
        back->setFixedSize(40, 44);
        connect(back, &QAbstractButton::clicked, this, &RVLoginAccountController::navGoBack);
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(back));
    } else {
        navigationItem()->setHidesBackButton(true);
        setInteractivePopDisabled(true);
    }
    createUI();
}

void RVLoginAccountController::createUI() {
    QWidget* root = view();
    m_title = new QLabel(QStringLiteral("手机号码登录"), root);
    m_title->setFont(UIFontCustomFont::boldSystemFontOfSize(19));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(UIColorXXKit::textBlackColor().name()));

    m_phoneField = new QLineEdit(root);
    m_phoneField->setObjectName(QStringLiteral("phoneField"));
    m_phoneField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_phoneField->setFont(UIFontCustomFont::systemFontOfSize(20));
    m_phoneField->setClearButtonEnabled(true);
    m_phoneField->setPlaceholderText(QStringLiteral("输入手机号"));
    m_phoneField->setFrame(false);
    QPalette palette = m_phoneField->palette();
    palette.setColor(QPalette::PlaceholderText, UIColorXXKit::textPlaceholderColor());
    m_phoneField->setPalette(palette);
    // textEdited fires for user edits only. phoneNumberFormat() itself calls setText(), so with
    // textChanged it would trigger itself again.
    connect(m_phoneField, &QLineEdit::textEdited, this, &RVLoginAccountController::phoneNumberFormat);

    m_countBtn = new RVCountDownButton(root);
    m_countBtn->setObjectName(QStringLiteral("countBtn"));
    m_countBtn->setTitle(QStringLiteral("获取验证码"));
    m_countBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(13));
    m_countBtn->setTitleColor(UIColorXXKit::buttonNormalBackgroundColor());
    m_countBtn->setTitleColor(UIColorXXKit::buttonHighlightedBackgroundColor(), RVButton::State::Highlighted);
    m_countBtn->setTitleColor(UIColorXXKit::textLightGrayColor(), RVButton::State::Disabled);
    for (const auto state :
         {RVButton::State::Normal, RVButton::State::Highlighted, RVButton::State::Disabled}) {
        m_countBtn->setBackgroundImage(RVButton::imageWithColor(Qt::white), state);
    }
    m_countBtn->setCornerRadius(3);
    m_countBtn->setBorder(0.5, UIColorXXKit::tableViewSeparatorColor());
    m_countBtn->setEnabled(false);
    m_countBtn->setTitleForSecond([](int seconds) { return QStringLiteral("剩余%1秒").arg(seconds); });
    // This callback does more than give the title: it widens the button, lets applyPhoneRule()
    // decide whether it may be pressed again, and lays the screen out so that the longer title has
    // its room.
    m_countBtn->setFinishTitle([this] {
        m_countBtnWidth = kRetryWidth;
        applyPhoneRule();
        UIView::setNeedsLayout(view());
        UIView::layoutIfNeeded(view());
        return QStringLiteral("点击重新获取");
    });
    connect(m_countBtn, &QAbstractButton::clicked, this, &RVLoginAccountController::getSmsCode);

    m_line = new QWidget(root);
    UIView::setBackgroundColor(m_line, UIColorXXKit::colorWithHexString(QStringLiteral("D8D8D8")));

    m_codeView = new KTCodeSplitInputView(root);
    m_codeView->setObjectName(QStringLiteral("codeView"));
    m_codeView->setShowCursor(true);
    m_codeView->setFont(UIFontCustomFont::systemFontOfSize(20));
    m_codeView->setTextColor(UIColorXXKit::textBlackColor());
    m_codeView->setPlaceHolderTextColor(UIColorXXKit::textPlaceholderColor());
    m_codeView->setLength(kCodeLength);
    m_codeView->setPlaceholderText(QStringLiteral("输入短信验证码"));
    m_codeView->setBottomLineHeight(0.5);
    m_codeView->setBottomLineMargin(17);
    m_codeView->setBottomLineColor(UIColorXXKit::colorWithHexString(QStringLiteral("D8D8D8")));
    m_codeView->setCursorColor(UIColorXXKit::textGreenColor());
    m_codeView->setDelegate(this);

    auto* voice = new RVButton(root);
    voice->setTitle(QStringLiteral("收不到验证码？试试语音验证码"));
    voice->setTitleColor(UIColorXXKit::colorWithHexString(QStringLiteral("#5B6A91")));
    voice->setTitleFont(UIFontCustomFont::systemFontOfSize(14));
    connect(voice, &QAbstractButton::clicked, this, &RVLoginAccountController::getVoiceCodeClick);
    m_voiceBtn = voice;

    auto* tick = makeTickButton(root);
    tick->setObjectName(QStringLiteral("agreeBtn"));
    tick->setAccessibleName(QStringLiteral("同意《用户协议》与《隐私协议》"));
    connect(tick, &QAbstractButton::clicked, this, &RVLoginAccountController::clickAgreeBtn);
    m_agreeBtn = tick;

    m_agreement = new QLabel(root);
    m_agreement->setFont(UIFontCustomFont::systemFontOfSize(13));
    const QString link = QStringLiteral("<a href='%1' style='color:%2; text-decoration:none'>%3</a>");
    const QString linkColor = UIColorXXKit::textLinkColor().name();
    // The href values are plain words that shouldInteractWithURL() compares, not addresses.
    m_agreement->setText(QStringLiteral("<span style='color:%1'>登录即同意%2与%3</span>")
                             .arg(UIColorXXKit::textDarkGrayColor().name(),
                                  link.arg(kUserProtocol, linkColor, QStringLiteral("《用户协议》")),
                                  link.arg(kPrivateProtocol, linkColor, QStringLiteral("《隐私协议》"))));
    connect(m_agreement, &QLabel::linkActivated, this,
            [this](const QString& url) { shouldInteractWithURL(QUrl(url)); });

    m_loginBtn = new RVGradientButton(root);
    m_loginBtn->setObjectName(QStringLiteral("loginBtn"));
    m_loginBtn->setTitle(QStringLiteral("登录"));
    m_loginBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(17));
    m_loginBtn->setEnabled(false);
    connect(m_loginBtn, &QAbstractButton::clicked, this, &RVLoginAccountController::loginHandle);
    UIView::setNeedsLayout(view());
    UIView::layoutIfNeeded(view());
}

void RVLoginAccountController::viewDidLayoutSubviews() {
    // A layout pass may come before createUI() has made the widgets.
    if (!m_title) {
        return;
    }
    const int width = view()->width() > 0 ? view()->width() : DeviceProfile::current().screenWidth;
    m_title->setGeometry(kMargin, 27, width - 2 * kMargin, 23);
    // On a 375 wide view the title ends at 50 and the phone row starts at 77. With the initial
    // button width of 85 the button's left edge is 375 - 30 - 85 = 260, and the phone field gets
    // 260 - 20 - 30 = 210. A wider button thus takes its room from the field.
    const int phoneTop = m_title->geometry().bottom() + 1 + 27;
    const QRect count(width - kMargin - m_countBtnWidth, phoneTop + (47 - 28) / 2, m_countBtnWidth, 28);
    m_countBtn->setGeometry(count);
    m_phoneField->setGeometry(kMargin, phoneTop, count.left() - 20 - kMargin, 47);
    const double pixel = 1.0 / DeviceProfile::current().scale;
    m_line->setGeometry(QRectF(kMargin, phoneTop + 47, width - 2 * kMargin, std::max(pixel, 1.0)).toRect());
    const int codeTop = phoneTop + 47 + 1 + 10;
    m_codeView->setGeometry(kMargin, codeTop, width - 2 * kMargin, 47);
    const int voiceTop = codeTop + 47 + 10;
    m_voiceBtn->setGeometry(kMargin, voiceTop, m_voiceBtn->sizeHint().width(), 30);
    const int agreementTop = voiceTop + 30 + 25;
    // The 35 by 35 tick area is centred on the 16 high text. The text then starts 8 inside the
    // area's right edge, at 20 + 35 - 8 = 47.
    m_agreeBtn->setGeometry(20, agreementTop + 8 - 35 / 2, 35, 35);
    const int agreementLeft = m_agreeBtn->geometry().right() + 1 - 8;
    m_agreement->setGeometry(agreementLeft, agreementTop, width - 20 - agreementLeft, 16);
    m_loginBtn->setGeometry(kMargin, agreementTop + 16 + 20, width - 2 * kMargin, 48);
}

void RVLoginAccountController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The keyboard manager is a shared object, so it is off only while this screen shows;
    // viewWillDisappear() turns it on again, and the two calls must stay paired.
    KeyboardManager::shared().setEnabled(false);
    if (navigationController()) {
        hideBottomHairline(navigationController()->navigationBar());
    }
}

void RVLoginAccountController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    KeyboardManager::shared().setEnabled(true);
}

void RVLoginAccountController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    m_phoneField->setFocus();
}

void RVLoginAccountController::navGoBack() {
    if (m_enableReturn && navigationController()) {
        navigationController()->popViewController(true);
    }
}

QString RVLoginAccountController::removeNonDigits(const QString& text, int* cursorPosition) {
    // The start position is kept apart because *cursorPosition changes in the loop, and indexes
    // must be compared with the old one. For "138 0" with the cursor at 5, the space at index 3 is
    // dropped, giving "1380" and 4.
    const int start = *cursorPosition;
    QString digits;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        } else if (i < start) {
            --*cursorPosition;
        }
    }
    return digits;
}

QString RVLoginAccountController::insertSpacesEveryFourDigitsIntoString(const QString& digits,
                                                                        int* cursorPosition) {
    const int start = *cursorPosition;
    QString grouped;
    for (int i = 0; i < digits.size(); ++i) {
        // Indexes count digits: 13800138000 becomes "138 0013 8000". A space is written only when
        // a digit follows, so "138" has none at its end and BackSpace can get past a gap. For
        // "1380" with the cursor at 4, 3 < 4 moves it to 5; a cursor at 3 stays before the space.
        if (i == 3 || i == 7) {
            grouped.append(QLatin1Char(' '));
            if (i < start) {
                ++*cursorPosition;
            }
        }
        grouped.append(digits.at(i));
    }
    return grouped;
}

void RVLoginAccountController::phoneNumberFormat() {
    // Typed, pasted and deleted text take the same way: strip to digits, check the length, group
    // again. The cursor goes through both helpers and comes out as a position in the new text.
    int cursor = m_phoneField->cursorPosition();
    const QString digits = removeNonDigits(m_phoneField->text(), &cursor);
    // A 12th digit, or a paste that is too long, puts back the last accepted text and cursor
    // instead of cutting digits off.
    if (digits.size() > kPhoneDigits) {
        m_phoneField->setText(m_previousTextFieldContent);
        m_phoneField->setCursorPosition(m_previousSelection);
        return;
    }
    const QString grouped = insertSpacesEveryFourDigitsIntoString(digits, &cursor);
    m_phoneField->setText(grouped);
    // setText() moves the cursor to the end, so the position is set after it.
    m_phoneField->setCursorPosition(cursor);
    m_previousTextFieldContent = grouped;
    m_previousSelection = cursor;
    if (digits.size() == kPhoneDigits && m_phoneField->hasFocus()) {
        // The keyboard goes; the focus stays, so BackSpace still mends the last digit.
        SoftKeyboard::shared().hide();
    }
    applyPhoneRule();
}

void RVLoginAccountController::applyPhoneRule() {
    // A running countdown keeps the button off whatever the number is: else the user could
    // ask for codes as fast as he edits the number.
    setCountButtonEnabled(!m_countBtn->isCounting() && phoneDigits().size() == kPhoneDigits);
}

// Enabled state and border colour change together here; setEnabled() alone would leave the old
// border colour.
void RVLoginAccountController::setCountButtonEnabled(bool enabled) {
    m_countBtn->setEnabled(enabled);
    m_countBtn->setBorder(0.5, enabled ? UIColorXXKit::buttonNormalBackgroundColor()
                                       : UIColorXXKit::tableViewSeparatorColor());
}

// A full number is 13 characters in the field, 11 digits and two spaces; the server and the length
// check get the digits alone.
QString RVLoginAccountController::phoneDigits() const {
    QString digits = m_phoneField->text();
    digits.remove(QLatin1Char(' '));
    return digits;
}

QWidget* RVLoginAccountController::hudView() {
    return navigationController() ? navigationController()->view() : view();
}

void RVLoginAccountController::getSmsCode() {
    rv_showKJSMessage(view(), QStringLiteral("获取验证码"));
    // The reply may arrive after the screen is destroyed; the guard is null then, while a captured
    // this would dangle.
    QPointer<RVLoginAccountController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kCodeInterface,
        {{QStringLiteral("phone"), phoneDigits()},
         {QStringLiteral("type"), QStringLiteral("0")},
         {QStringLiteral("oauth"), QStringLiteral("0")}},
        [guard](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!guard) {
                return;
            }
            // A refusal whose message contains 频繁 (too frequent) is handled like a success: the
            // countdown starts, and the code field is emptied and focused so that a code can be
            // typed. Other failures show the message and start no countdown.
            if (status != 0 && !msg.contains(QStringLiteral("频繁"))) {
                rv_showError(guard->view(), msg, kSmsErrorSeconds);
                return;
            }
            rv_hideHUD(guard->view());
            guard->beginCountBtn();
            guard->m_codeView->clearInput();
            guard->m_codeView->becomeResponder();
            const qlonglong code = data.toMap().value(QStringLiteral("code")).toLongLong();
            if (code > 0) {
                RVVerificationCodeMessage::show(guard->view(), QString::number(code), kShortHudSeconds);
            }
        });
    // Set when the request is sent, not when it is answered, and not reset afterwards. Until then
    // a full code field does not start a login.
    m_codeRequested = true;
}

void RVLoginAccountController::beginCountBtn() {
    // The width comes first, then the layout pass that uses it, then the count. At 75 the phone
    // field on a 375 wide view grows from 210 to 220. While the count runs, applyPhoneRule() keeps
    // the button off.
    m_countBtnWidth = kCountingWidth;
    setCountButtonEnabled(false);
    UIView::setNeedsLayout(view());
    UIView::layoutIfNeeded(view());
    m_countBtn->startCountDownWithSecond(kCountDownSeconds);
}

void RVLoginAccountController::getVoiceCodeClick() {
    rv_showKJSMessage(view(), QStringLiteral("获取验证码"));
    QPointer<RVLoginAccountController> guard(this);
    // Uses the same interface as the SMS request; type 1 instead of 0 asks for the call.
    RVUdpNetwork::shared().reqWithInterface(
        kCodeInterface,
        {{QStringLiteral("phone"), phoneDigits()},
         {QStringLiteral("type"), QStringLiteral("1")},
         {QStringLiteral("oauth"), QStringLiteral("0")}},
        [guard](unsigned int status, int, const QString& msg, const QVariant&) {
            if (!guard) {
                return;
            }
            if (status != 0) {
                rv_showError(guard->view(), msg, kShortHudSeconds);
                return;
            }
            rv_showSuccess(guard->view(), QStringLiteral("请注意来电"), kShortHudSeconds);
            guard->m_codeView->clearInput();
        });
    m_codeRequested = true;
}

void RVLoginAccountController::clickAgreeBtn() {
    // Qt has already switched the checked state when clicked is emitted, so the picture follows
    // the new state. The cast holds because createUI() gets this button from makeTickButton().
    showTickState(static_cast<RVButton*>(m_agreeBtn));
    updateLoginButton();
}

void RVLoginAccountController::updateLoginButton() {
    // Serves the case in which the code was complete before the tick:
    // codeSplitInputViewTextChanged() left the button off then, and ticking turns it on here
    // without starting the login.
    m_loginBtn->setEnabled(m_agreeBtn->isChecked() && m_codeView->text().size() == kCodeLength &&
                           m_codeRequested);
}

void RVLoginAccountController::codeSplitInputViewTextChanged(KTCodeSplitInputView* view) {
    // A full code gives up the input focus and, if the agreement is ticked, logs in at once. The
    // button is switched on too, so that the same code can be sent again after a failure. Deleting
    // a digit turns it off.
    if (view->text().size() == kCodeLength && m_codeRequested) {
        view->resignResponder();
        if (m_agreeBtn->isChecked()) {
            loginHandle();
            m_loginBtn->setEnabled(true);
        } else {
            m_loginBtn->setEnabled(false);
        }
        return;
    }
    m_loginBtn->setEnabled(false);
}

void RVLoginAccountController::loginHandle() {
    // The automatic start and the button both lead here, and the flag lets only one request run at
    // a time. Each failure path clears it, else no second try would be possible.
    if (m_startLogining) {
        return;
    }
    m_startLogining = true;
    rv_showKJSMessage(hudView(), QStringLiteral("正在登录"));
    QPointer<RVLoginAccountController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kLoginInterface,
        {{QStringLiteral("phone"), phoneDigits()}, {QStringLiteral("verification_code"), m_codeView->text()}},
        [guard](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!guard) {
                return;
            }
            if (status != 0) {
                logWarning(QStringLiteral("账号登陆退出_登陆失败=%1").arg(msg));
                guard->m_countBtn->stopCountDown();
                rv_showError(guard->hudView(), msg, kLoginErrorSeconds);
                guard->m_startLogining = false;
                return;
            }
            guard->loginSucceeded(data);
        });
}

void RVLoginAccountController::loginSucceeded(const QVariant& data) {
    logWarning(QStringLiteral("账号登陆退出_登陆成功！！！"));
    rv_hideHUD(hudView());
    // The order matters: exitAccount() after setupAccountInfo() would sign out the account just
    // stored. If the data is refused, the screen stays and the flag is cleared for another try.
    RVAccountManager::exitAccount();
    if (!RVAccountManager::setupAccountInfo(data)) {
        rv_showError(hudView(), QStringLiteral("登录失败"), kLoginErrorSeconds);
        m_startLogining = false;
        return;
    }
    QPointer<RVLoginAccountController> guard(this);
    // Copied so that the completion depends on no member and can run even when the dismissal has
    // destroyed this screen. An empty handler is skipped, since calling one would throw.
    const std::function<void()> handler = m_loginSuccessHandler;
    auto done = [handler] {
        if (handler) {
            handler();
        }
    };
    // Pushed onto a presented stack, the whole stack goes; presented itself, the screen goes.
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->presentingViewController()) {
        navigation->dismissViewController(false, done);
    } else {
        dismissViewController(false, done);
    }
    m_startLogining = false;
}

bool RVLoginAccountController::shouldInteractWithURL(const QUrl& url) {
    const QString link = url.toString();
    QString page;
    if (link == kPrivateProtocol) {
        page = RVInterfaceConfig::shared().privacyUrl();
    } else if (link == kUserProtocol) {
        page = RVInterfaceConfig::shared().userProtocolUrl();
    } else {
        // True leaves an unknown link to the caller. The two agreement words give false even when
        // no page could be opened, as they are not addresses.
        return true;
    }
    if (navigationController()) {
        UIViewController* web = RVScreenRegistry::create(QStringLiteral("RVWebViewController"), page);
        if (web) {
            navigationController()->pushViewController(web, true);
        }
    }
    return false;
}
