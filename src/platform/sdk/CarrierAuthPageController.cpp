#include "CarrierAuthPageController.h"

#include "CarrierTermsPageController.h"
#include "ImageAssets.h"
#include "UIActivityIndicatorView.h"
#include "UILinkTextView.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const QString kTermsLink = QStringLiteral("carrierTerms");

QString cssColor(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// A push button drawn from three state pictures, like the carrier page's image button.
class ImageStateButton : public QPushButton {
public:
    ImageStateButton(const QStringList& images, QWidget* parent) : QPushButton(parent) {
        for (const QString& name : images) {
            m_images.append(ImageAssets::image(name));
        }
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (m_images.size() != 3) {
            QPushButton::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int state = !isEnabled() ? 2 : (isDown() ? 1 : 0);
        painter.drawImage(rect(), m_images.at(state));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QList<QImage> m_images;
};

} // namespace

CarrierAuthPageController::CarrierAuthPageController(CarrierAuthUIConfig config, QString maskedNumber,
                                                     std::function<void(QWidget*)> customViews,
                                                     QObject* parent)
    : UIViewController(parent), m_config(std::move(config)), m_maskedNumber(std::move(maskedNumber)),
      m_customViews(std::move(customViews)) {}

void CarrierAuthPageController::viewDidLoad() {
    QWidget* page = view();
    page->setObjectName(QStringLiteral("carrierAuthPage"));
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QStringLiteral("#carrierAuthPage { background: white; }"));
    navigationItem()->setHidesBackButton(m_config.navReturnHidden);
    setTitle(m_config.navText);

    m_number = new QLabel(m_maskedNumber, page);
    m_number->setObjectName(QStringLiteral("carrierMaskedNumber"));
    m_number->setFont(m_config.numberFont);
    m_number->setAlignment(Qt::AlignCenter);

    m_slogan = new QLabel(kSlogan, page);
    m_slogan->setFont(m_config.sloganFont);
    m_slogan->setAlignment(Qt::AlignCenter);
    m_slogan->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(m_config.sloganTextColor)));

    const bool images = m_config.logBtnImages.size() == 3 &&
                        std::all_of(m_config.logBtnImages.begin(), m_config.logBtnImages.end(),
                                    [](const QString& name) { return ImageAssets::contains(name); });
    auto* login = new ImageStateButton(images ? m_config.logBtnImages : QStringList(), page);
    login->setObjectName(QStringLiteral("carrierLoginButton"));
    login->setText(m_config.logBtnText);
    login->setFont(m_config.logBtnFont);
    QPalette palette = login->palette();
    palette.setColor(QPalette::ButtonText, m_config.logBtnTextColor);
    login->setPalette(palette);
    if (!images) {
        login->setStyleSheet(
            QStringLiteral("QPushButton { background: #e83b3b; color: %1; border-radius: 21px; }")
                .arg(cssColor(m_config.logBtnTextColor)));
    }
    connect(login, &QPushButton::clicked, this, &CarrierAuthPageController::loginTapped);
    m_loginButton = login;

    auto* tick = new QCheckBox(page);
    tick->setAccessibleName(QStringLiteral("同意《运营商认证服务条款》并授权获取本机号码"));
    tick->setChecked(m_config.privacyState);
    m_tick = tick;
    // The terms are a link of the text: a tap, Tab and Return, or a screen reader open them.
    m_agreement = new UILinkTextView(page);
    m_agreement->setOpenLinks(false);
    m_agreement->setOpenExternalLinks(false);
    m_agreement->setFrameShape(QFrame::NoFrame);
    m_agreement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_agreement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_agreement->setStyleSheet(QStringLiteral("background: transparent;"));
    m_agreement->document()->setDocumentMargin(0);
    QFont agreementFont = page->font();
    agreementFont.setPixelSize(m_config.privacyTextFontSize);
    m_agreement->setFont(agreementFont);
    m_agreement->setHtml(
        QStringLiteral("<p align='center' style='margin:0'><span style='color:%1'>登录即同意</span>"
                       "<a href='%3' style='color:%2; text-decoration:none'>《运营商认证服务条款》</a>"
                       "<span style='color:%1'>并授权获取本机号码</span></p>")
            .arg(m_config.privacyTextColor.name(), m_config.privacyLinkColor.name(), kTermsLink));
    connect(m_agreement, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.toString() == kTermsLink) {
            showTerms();
        }
    });

    m_tickHint = new QLabel(QStringLiteral("请先勾选同意协议"), page);
    m_tickHint->setAlignment(Qt::AlignCenter);
    m_tickHint->setStyleSheet(
        QStringLiteral("color: white; background: rgba(0,0,0,150); border-radius: 6px;"));
    m_tickHint->hide();

    m_loading = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, page);
    m_loading->setHidesWhenStopped(true);

    if (m_customViews) {
        m_customViews(page);
    }
}

void CarrierAuthPageController::viewDidLayoutSubviews() {
    const QWidget* page = view();
    const double width = page->width();
    const double centerY = page->height() / 2.0;
    const double loginTop = centerY + m_config.logBtnCenterYOffset - m_config.logBtnHeight / 2;
    m_loginButton->setGeometry(
        QRectF(m_config.logBtnInset, loginTop, width - 2 * m_config.logBtnInset, m_config.logBtnHeight)
            .toRect());
    const double sloganTop = loginTop - m_config.sloganBottomAboveLogBtn - m_config.sloganSize.height();
    m_slogan->setGeometry(QRectF((width - m_config.sloganSize.width()) / 2, sloganTop,
                                 m_config.sloganSize.width(), m_config.sloganSize.height())
                              .toRect());
    m_number->setGeometry(QRectF((width - m_config.numberSize.width()) / 2,
                                 sloganTop - m_config.numberSize.height(), m_config.numberSize.width(),
                                 m_config.numberSize.height())
                              .toRect());
    const QRectF agreement(m_config.privacyInset,
                           centerY + m_config.privacyCenterYOffset - m_config.privacyHeight / 2,
                           width - 2 * m_config.privacyInset, m_config.privacyHeight);
    m_agreement->setGeometry(agreement.toRect());
    m_tick->setGeometry(QRectF(agreement.left() - 24, agreement.center().y() - 10, 20, 20).toRect());
    m_tickHint->setGeometry(QRectF((width - 160) / 2, centerY + 120, 160, 34).toRect());
    m_loading->setGeometry(QRectF((width - m_config.loadingSize.width()) / 2,
                                  centerY + m_config.loadingCenterYOffset - m_config.loadingSize.height() / 2,
                                  m_config.loadingSize.width(), m_config.loadingSize.height())
                               .toRect());
}

void CarrierAuthPageController::setLoading(bool loading) {
    if (!m_loading) {
        return;
    }
    m_loginButton->setEnabled(!loading);
    if (loading) {
        m_loading->raise();
        m_loading->startAnimating();
    } else {
        m_loading->stopAnimating();
    }
}

void CarrierAuthPageController::showTerms() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(new CarrierTermsPageController(m_config.agreementNavReturnImage),
                                       true);
    }
}

void CarrierAuthPageController::loginTapped() {
    if (!m_tick->isChecked()) {
        m_tickHint->show();
        m_tickHint->raise();
        return;
    }
    m_tickHint->hide();
    if (m_loginAction) {
        m_loginAction();
    }
}
