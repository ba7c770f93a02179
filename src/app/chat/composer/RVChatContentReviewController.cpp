#include "RVChatContentReviewController.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVMessageDisplayView.h"
#include "RVScreenRegistry.h"
#include "StepSlider.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UINavigationController.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "WQInputTextRun.h"
#include "WQMessageUtility.h"

#include <QTextCursor>

#include <cfloat>
#include <cmath>

namespace {
constexpr double kInitialFontSize = 23;
constexpr double kTextViewFontSize = 20;
constexpr int kSliderHeight = 60;
constexpr int kSliderSideInset = 20;
constexpr int kPanelHeightHome = 114;
constexpr int kPanelHeight = 80;
constexpr int kTopHome = 44;
constexpr int kTop = 20;
constexpr int kBottomHome = 34;
constexpr int kSliderOffsetHome = -17;
} // namespace

RVChatContentReviewController::RVChatContentReviewController(QObject* parent) : UIViewController(parent) {
    setPrefersStatusBarHidden(true);
    setPrefersNavigationBarHidden(true);
    setInteractivePopDisabled(true);
}

void RVChatContentReviewController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVChatContentReviewController"),
        [](const QString&) { return new RVChatContentReviewController(); }, false);
}

void RVChatContentReviewController::initWithChatMessage(std::shared_ptr<const RVMessageItem> message) {
    m_message = message ? *message : RVMessageItem();
    if (m_textView) {
        applyFontSize(m_fontSize);
    }
}

double RVChatContentReviewController::fontSizeForIndex(int index) {
    switch (index) {
    case 1:
        return 23;
    case 2:
        return 28;
    case 3:
        return 49;
    default:
        return 18;
    }
}

bool RVChatContentReviewController::hasHome() const {
    return DeviceProfile::current().hasBottomInset();
}

QString RVChatContentReviewController::messageContent() const {
    return WQMessageUtility::backMessageIntroduction(m_message);
}

void RVChatContentReviewController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    setupViews();
}

void RVChatContentReviewController::setupViews() {
    m_container = new QWidget(view());
    auto* tap = new UITapGestureRecognizer([this](UIGestureRecognizer*) { tapHandle(); });
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(m_container, tap);
    m_container->setAccessibleName(QStringLiteral("关闭"));
    UIAccessibility::setRole(m_container, QAccessible::Button, [this] { tapHandle(); });

    m_textView = new RVMessageDisplayView(m_container);
    m_textView->setAlignment(Qt::AlignCenter);
    m_textView->setFont(UIFontCustomFont::systemFontOfSize(kTextViewFontSize));
    QPointer<RVChatContentReviewController> weakSelf(this);
    m_textView->setForwardingClickedHandle([weakSelf](RVMessageDisplayView* textView) {
        if (weakSelf) {
            weakSelf->forwarding(textView);
        }
    });
    connect(m_textView, &RVMessageDisplayView::editMenuDidShow, this, [this] { m_isMenuShow = true; });
    connect(m_textView, &RVMessageDisplayView::editMenuDidHide, this, [this] { m_isMenuShow = false; });

    m_bottomPanel = new QWidget(view());
    UIView::setBackgroundColor(m_bottomPanel, UIColorXXKit::colorWithHexString(QStringLiteral("#fafafa")));
    m_slider = new StepSlider(m_bottomPanel);
    m_slider->setTrackHeight(1);
    m_slider->setMaxCount(4);
    m_slider->setLabels(
        {QStringLiteral("小"), QStringLiteral("标准"), QStringLiteral("大"), QStringLiteral("超大")});
    m_slider->setTrackColor(UIColorXXKit::colorWithHexString(QStringLiteral("#e5e5e5")));
    m_slider->setTintColor(UIColorXXKit::colorWithHexString(QStringLiteral("#e5e5e5")));
    m_slider->setSliderCircleColor(UIColorXXKit::textGreenColor());
    m_slider->setTrackCircleRadius(3);
    m_slider->setSliderCircleRadius(8);
    m_slider->setLabelColor(Qt::black);
    m_slider->setLabelOffset(10);
    m_slider->setLabelFont(UIFontCustomFont::systemFontOfSize(16));
    m_slider->setLabelOrientation(StepSlider::LabelOrientation::Down);
    m_slider->setSliderCircleImage(ImageAssets::image(QStringLiteral("icon_common_roundCircle")));
    m_slider->setIndex(1);
    m_slider->setAccessibleName(QStringLiteral("字号"));
    connect(m_slider, &StepSlider::valueChanged, this, [this](int index) { slideValueChangedHandle(index); });

    applyFontSize(kInitialFontSize);
}

double RVChatContentReviewController::maxTextHeight() const {
    const double viewHeight = isViewLoaded()
                                  ? const_cast<RVChatContentReviewController*>(this)->view()->height()
                                  : DeviceProfile::current().screenHeight;
    return viewHeight - (hasHome() ? kBottomHome : 0) - (hasHome() ? kTopHome : kTop) - kPanelHeight;
}

void RVChatContentReviewController::applyFontSize(double size) {
    m_fontSize = size;
    const QSignalBlocker blocker(m_textView);
    m_textView->setPlainText(messageContent());
    QTextCursor cursor(m_textView->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFont(UIFontCustomFont::systemFontOfSize(size));
    cursor.mergeCharFormat(format);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    cursor.mergeBlockFormat(centred);
    // The size that fits the screen's width, any height, capped by the room there is.
    const double width = view()->width() > 0 ? view()->width() : DeviceProfile::current().screenWidth;
    m_textView->document()->setTextWidth(width);
    const double fitted = m_textView->document()->size().height();
    m_textSize = QSizeF(width, std::min<double>(std::ceil(float(fitted)), maxTextHeight()));
    viewDidLayoutSubviews();
}

void RVChatContentReviewController::viewDidLayoutSubviews() {
    if (!m_container) {
        return;
    }
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    const int panelHeight = hasHome() ? kPanelHeightHome : kPanelHeight;
    m_bottomPanel->setGeometry(0, h - panelHeight, w, panelHeight);
    const int sliderCentre = panelHeight / 2 + (hasHome() ? kSliderOffsetHome : 0);
    m_slider->setGeometry(kSliderSideInset, sliderCentre - kSliderHeight / 2, w - 2 * kSliderSideInset,
                          kSliderHeight);
    const int top = hasHome() ? kTopHome : kTop;
    m_container->setGeometry(0, top, w, std::max(0, h - panelHeight - top));
    const QSize text(int(m_textSize.width()), int(m_textSize.height()));
    m_textView->setGeometry((m_container->width() - text.width()) / 2,
                            (m_container->height() - text.height()) / 2, text.width(), text.height());
}

void RVChatContentReviewController::slideValueChangedHandle(int index) {
    applyFontSize(fontSizeForIndex(index));
}

void RVChatContentReviewController::tapHandle() {
    if (m_isMenuShow) {
        m_textView->hideEditMenu();
        QTextCursor cursor = m_textView->textCursor();
        cursor.setPosition(0);
        m_textView->setTextCursor(cursor);
        return;
    }
    if (navigationController()) {
        navigationController()->popViewController(false);
    }
}

void RVChatContentReviewController::forwarding(RVMessageDisplayView* textView) {
    const QString selected =
        textView->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QList<WQMessageSplitItem> items =
        WQMessageUtility::splitMessageContentWithInputText({WQInputTextRun::plain(selected)});
    m_message.content = WQMessageUtility::factoryMessageContentWithSplitItems(items);
}
