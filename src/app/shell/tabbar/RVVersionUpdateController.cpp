#include "RVVersionUpdateController.h"

#include "ImageAssets.h"
#include "RVGradientButton.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"
#include "UrlOpener.h"

#include <QLabel>
#include <QTextEdit>
#include <QUrl>

namespace {
constexpr int kCardSideMargin = 35;
constexpr int kInset = 20;
constexpr int kNotesHeight = 100;
constexpr int kButtonHeight = 36;
constexpr int kCloseSize = 36;
} // namespace

RVVersionUpdateController::RVVersionUpdateController(QObject* parent) : UIViewController(parent) {
    // Always custom: the screen behind stays in place under the dimmed background.
    setRv_automaticallySetModalPresentationStyle(this, false);
    setModalPresentationStyle(UIModalPresentationStyle::Custom);
}

QString RVVersionUpdateController::titleText() const {
    return m_targetVersion.isEmpty() ? QStringLiteral("有新版本")
                                     : QStringLiteral("是否升级到%1版本？").arg(m_targetVersion);
}

void RVVersionUpdateController::viewDidLoad() {
    UIView::setBackgroundColor(view(), UIColorXXKit::colorWithHex(0x000000, 0.5f));
    // A dialog to a screen reader and to the keyboard: it takes the focus on its first button
    // and gives it back when it goes.
    UIAccessibility::setRole(view(), QAccessible::Dialog);
    view()->setAccessibleName(titleText());
    setupViews();
}

void RVVersionUpdateController::setupViews() {
    m_card = new QWidget(view());
    m_card->setObjectName(QStringLiteral("versionCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    m_card->setStyleSheet(QStringLiteral("#versionCard { background: white; border-radius: 10px; }"));

    m_imageView = new QLabel(m_card);
    m_imageView->setPixmap(ImageAssets::pixmap(QStringLiteral("pic_version_update")));
    m_imageView->setAlignment(Qt::AlignCenter);

    m_titleLabel = new QLabel(titleText(), m_card);
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(17));
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(UIColorXXKit::textBlackColor().name()));

    m_contentView = new QTextEdit(m_card);
    m_contentView->setReadOnly(true);
    m_contentView->setFrameShape(QFrame::NoFrame);
    m_contentView->setFont(UIFontCustomFont::systemFontOfSize(14));
    // Long notes scroll under a slim indicator, as on a phone, not a desktop scroll bar with arrows.
    m_contentView->setStyleSheet(
        QStringLiteral(
            "QTextEdit { color: %1; background: transparent; }"
            "QScrollBar:vertical { width: 3px; margin: 0; background: transparent; }"
            "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 80); border-radius: 1px;"
            " min-height: 20px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(UIColorXXKit::textLightGrayColor().name()));
    m_contentView->setPlainText(m_updateContent);
    m_contentView->setAccessibleName(QStringLiteral("更新内容"));

    m_updateButton = new RVGradientButton(m_card);
    m_updateButton->setTitle(QStringLiteral("升级"));
    m_updateButton->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    m_updateButton->setMCornerRadius(18);
    connect(m_updateButton, &QAbstractButton::clicked, this, &RVVersionUpdateController::updateClicked);

    if (!m_forceUpdate) {
        m_closeButton = new RVButton(view());
        m_closeButton->setAccessibleName(QStringLiteral("关闭"));
        m_closeButton->setImageNamed(QStringLiteral("btn_circle_close"));
        m_closeButton->setImageNamed(QStringLiteral("btn_circle_close_pre"), RVButton::State::Highlighted);
        connect(m_closeButton, &QAbstractButton::clicked, this, &RVVersionUpdateController::colseClicked);
    }
}

void RVVersionUpdateController::viewDidLayoutSubviews() {
    if (!m_card) {
        return;
    }
    const int width = view()->width() - 2 * kCardSideMargin;
    const int inner = width - 2 * kInset;
    const QSize imageSize =
        m_imageView->pixmap().isNull()
            ? QSize()
            : (m_imageView->pixmap().deviceIndependentSize().toSize().boundedTo(QSize(width, 400)));
    int y = kInset;
    m_imageView->setGeometry((width - imageSize.width()) / 2, y, imageSize.width(), imageSize.height());
    y += imageSize.height() + kInset;
    const int titleHeight = m_titleLabel->heightForWidth(inner);
    m_titleLabel->setGeometry(kInset, y, inner, std::max(titleHeight, m_titleLabel->sizeHint().height()));
    y = m_titleLabel->geometry().bottom() + 1 + 15;
    m_contentView->setGeometry(kInset, y, inner, kNotesHeight);
    y += kNotesHeight + 30;
    m_updateButton->setGeometry(kInset, y, inner, kButtonHeight);
    y += kButtonHeight + kInset;
    const int cardTop = (view()->height() - y) / 2;
    m_card->setGeometry(kCardSideMargin, cardTop, width, y);
    if (m_closeButton) {
        m_closeButton->setGeometry((view()->width() - kCloseSize) / 2, cardTop + y + 20, kCloseSize,
                                   kCloseSize);
    }
}

void RVVersionUpdateController::updateClicked() {
    if (!m_targetUrl.isEmpty()) {
        UrlOpener::shared().openURL(QUrl(m_targetUrl));
    }
    if (!m_forceUpdate) {
        dismissViewController(false);
    }
}

void RVVersionUpdateController::colseClicked() {
    dismissViewController(false);
}
