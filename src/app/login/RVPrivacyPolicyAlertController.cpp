/*
 * Puts a modal card on the screen that asks for consent to four agreements and waits for one of
 * two answers. Agreeing stores the answer and closes the card; refusing calls a replaceable
 * handler that by default ends the program. One table ties together each agreement's title, link
 * word and page path: the text builder turns the titles into links, and a tapped link is looked up
 * in the same table to open its page. The card's height follows from the height of the laid-out
 * text.
 */
#include "RVPrivacyPolicyAlertController.h"

#include "DeviceProfile.h"
#include "RVGradientButton.h"
#include "RVInterfaceConfig.h"
#include "RVScreenRegistry.h"
#include "RVWebPageScreen.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UILinkTextView.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UserDefaults.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QTextDocument>

#include <QLabel>
#include <QUrl>
#include <cmath>

namespace {

constexpr int kCardWidth = 300;
constexpr int kSide = 20;
constexpr int kMinTextHeight = 190;
constexpr int kButtonHeight = 40;

struct Agreement {
    const char* title;
    const char* link;
    const char* path;
};

// Each title must be spelt exactly as in kBody, since linkedHtml() finds it by text search; a
// title that is not found gets no link. The link words must differ, because the first match wins.
const Agreement kAgreements[] = {
    {"《沃澜奇隐私权政策》", "privateProtocol", "/about/privacyPolicy"},
    {"《沃澜奇用户协议》", "userProtocol", "/about/userAgreement"},
    {"《沃澜奇法律声明》", "accountUseProtocol", "/about/legalStatement"},
    {"《沃澜奇网平台服务协议》", "accountPrivateProtocol", "/about/platformServiceAgreement"},
};

const QString kIntro = QStringLiteral(
    "请您充分了解在注册后使用本软件过程中我们可能读取、使用或共享您的个人信息的情形，希望您着重关注：");
const QString kBody = QStringLiteral(
    "我们将严格遵守相关法律法规和隐私政策以保护您的个人信息。请您阅读并同意"
    "《沃澜奇隐私权政策》、《沃澜奇用户协议》、《沃澜奇法律声明》和《沃澜奇网平台服务协议》。");

// Returns a reference to a static local, so setTerminateHandler() can assign through it and
// refuseClicked() later calls what was put there. The handler has to be callable: calling an empty
// std::function throws.
std::function<void(int)>& terminateHandler() {
    static std::function<void(int)> handler = [](int status) { QCoreApplication::exit(status); };
    return handler;
}

// The text with each agreement's first occurrence as a link, in the link colour.
QString linkedHtml() {
    QString body = kBody.toHtmlEscaped();
    const QString linkColour = UIColorXXKit::textGreenColor().name();
    for (const Agreement& agreement : kAgreements) {
        const QString title = QString::fromUtf8(agreement.title);
        // The position is looked up anew for each title, as every link put in shifts the text
        // after it.
        const int at = body.indexOf(title);
        if (at >= 0) {
            body.replace(at, title.size(),
                         QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none;\">%3</a>")
                             .arg(QLatin1String(agreement.link), linkColour, title));
        }
    }
    return QStringLiteral("<div style=\"line-height:130%;\">%1<br>%2</div>")
        .arg(kIntro.toHtmlEscaped(), body);
}

} // namespace

RVPrivacyPolicyAlertController::RVPrivacyPolicyAlertController(QObject* parent) : UIViewController(parent) {
    setModalPresentationStyle(UIModalPresentationStyle::Custom);
    setPrefersNavigationBarHidden(true);
    // Only 同意 or 不同意 ends the dialog: no key, gesture or back step leaves it unanswered.
    setModalInPresentation(true);
}

void RVPrivacyPolicyAlertController::setTerminateHandler(std::function<void(int status)> handler) {
    terminateHandler() = std::move(handler);
}

QString RVPrivacyPolicyAlertController::pageUrlForLink(const QString& linkValue) {
    for (const Agreement& agreement : kAgreements) {
        if (linkValue == QLatin1String(agreement.link)) {
            // The same host as the agreements under 设置, so the pages load wherever those do.
            return RVInterfaceConfig::shared().webSiteUrl(QLatin1String(agreement.path));
        }
    }
    // The empty result tells shouldInteractWithURL() that the link is none of the agreements.
    return {};
}

void RVPrivacyPolicyAlertController::viewDidLoad() {
    UIView::setBackgroundColor(view(), QColor(0, 0, 0, 128));
    setupViews();
}

void RVPrivacyPolicyAlertController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The dimmed card covers the whole screen: no bar above it.
    if (UINavigationController* navigation = navigationController()) {
        // Done at each appearance, so the bar goes again when the user returns from an agreement
        // page pushed on the same stack.
        navigation->setNavigationBarHidden(true, false);
    }
}

void RVPrivacyPolicyAlertController::setupViews() {
    m_card = new QWidget(view());
    m_card->setObjectName(QStringLiteral("privacyCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    // The rule is bound to the card's object name, so the widgets inside do not take on the white
    // background and round corners.
    m_card->setStyleSheet(QStringLiteral("#privacyCard { background: white; border-radius: 10px; }"));
    UIAccessibility::setRole(m_card, QAccessible::AlertMessage);

    m_titleLabel = new QLabel(QStringLiteral("感谢下载沃澜奇！"), m_card);
    m_card->setAccessibleName(m_titleLabel->text());
    m_titleLabel->setFont(UIFontCustomFont::boldSystemFontOfSize(17));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(UIColorXXKit::textBlackColor().name()));

    m_textView = new UILinkTextView(m_card);
    // Otherwise the text browser would try to load the link word as a document in place of the
    // text; anchorClicked is still emitted.
    m_textView->setOpenLinks(false);
    m_textView->setOpenExternalLinks(false);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setFont(UIFontCustomFont::systemFontOfSize(15));
    m_textView->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(UIColorXXKit::textDarkGrayColor().name()));
    m_textView->setHtml(linkedHtml());
    connect(m_textView, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { shouldInteractWithURL(url); });

    m_refuseButton = new RVButton(m_card);
    m_refuseButton->setTitle(QStringLiteral("不同意"));
    m_refuseButton->setTitleFont(UIFontCustomFont::systemFontOfSize(16));
    m_refuseButton->setTitleColor(UIColorXXKit::textBlackColor());
    m_refuseButton->setCornerRadius(6);
    m_refuseButton->setBorder(1.0 / DeviceProfile::current().scale, UIColorXXKit::textDarkGrayColor());
    connect(m_refuseButton, &QAbstractButton::clicked, this, &RVPrivacyPolicyAlertController::refuseClicked);

    m_agreeButton = new RVGradientButton(m_card);
    m_agreeButton->setTitle(QStringLiteral("同意"));
    connect(m_agreeButton, &QAbstractButton::clicked, this, &RVPrivacyPolicyAlertController::agreeBtnClicked);
}

void RVPrivacyPolicyAlertController::viewDidLayoutSubviews() {
    if (!m_card) {
        return;
    }
    const int inner = kCardWidth - 2 * kSide;
    m_titleLabel->setGeometry(0, 24, kCardWidth, 24);
    // The width must be set before the height is read, because the line breaks depend on it. A
    // document 200.3 high gives 201 + 4 = 205; a short one gets 190.
    m_textView->document()->setTextWidth(inner);
    const int textHeight =
        std::max(kMinTextHeight, int(std::ceil(m_textView->document()->size().height())) + 4);
    m_textView->setGeometry(kSide, 24 + 24 + 12, inner, textHeight);
    // With a 190 high text the text ends at 250, the buttons start at 270 and the card is 270 + 40
    // + 21 = 331 high. Each button is (260 - 19) / 2 = 120 wide, so the second starts at 159.
    const int buttonsTop = m_textView->geometry().bottom() + 1 + 20;
    const int buttonWidth = (inner - 19) / 2;
    m_refuseButton->setGeometry(kSide, buttonsTop, buttonWidth, kButtonHeight);
    m_agreeButton->setGeometry(kSide + buttonWidth + 19, buttonsTop, buttonWidth, kButtonHeight);
    const int cardHeight = buttonsTop + kButtonHeight + 21;
    m_card->setGeometry((view()->width() - kCardWidth) / 2, (view()->height() - cardHeight) / 2, kCardWidth,
                        cardHeight);
}

bool RVPrivacyPolicyAlertController::shouldInteractWithURL(const QUrl& url) {
    const QString page = pageUrlForLink(url.toString());
    if (page.isEmpty()) {
        return true;
    }
    UIViewController* web = RVScreenRegistry::create(QStringLiteral("RVWebViewController"), page);
    // The page is set up before it is pushed; for a screen of another kind the cast gives null and
    // the step is skipped.
    if (auto* screen = dynamic_cast<RVWebPageScreen*>(web)) {
        screen->setIsShareEnable(false);
    }
    if (web && navigationController()) {
        navigationController()->pushViewController(web, true);
    } else {
        // A page that was created but has no stack to go on would be left without an owner, so it
        // is released here.
        UIViewController::releaseIfUnowned(web);
    }
    return false;
}

void RVPrivacyPolicyAlertController::refuseClicked() {
    // Nothing is stored on refusal; 0 is the exit status handed on.
    terminateHandler()(0);
}

void RVPrivacyPolicyAlertController::agreeBtnClicked() {
    // The answer is stored and synchronized before the card closes, so code that runs after the
    // dismissal already finds it.
    UserDefaults::standard().setBool(kAgreeKey, true);
    UserDefaults::standard().synchronize();
    dismissViewController(false);
}
