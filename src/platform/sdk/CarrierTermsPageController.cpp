#include "CarrierTermsPageController.h"

#include "ImageAssets.h"
#include "UIBarButtonItem.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"

#include <QLabel>

namespace {

const QString kTerms = QStringLiteral(
    "本机号码认证服务由您的运营商提供。您同意本条款后，运营商将依据您的授权校验本机号码，"
    "并将校验结果提供给您正在使用的应用，用于完成登录。运营商不会向该应用提供您的通话、短信等通信内容。");

} // namespace

CarrierTermsPageController::CarrierTermsPageController(QString backImage, QObject* parent)
    : UIViewController(parent), m_backImage(std::move(backImage)) {}

void CarrierTermsPageController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(kTitle);
    auto back =
        UIBarButtonItem::withImage(QIcon(QPixmap::fromImage(ImageAssets::image(m_backImage))), [this] {
            if (navigationController()) {
                navigationController()->popViewController(true);
            }
        });
    back->setTitle(QStringLiteral("返回"));
    navigationItem()->setLeftBarButtonItem(back);
    auto* text = new QLabel(kTerms, view());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = text->font();
    font.setPixelSize(15);
    text->setFont(font);
    m_text = text;
}

void CarrierTermsPageController::viewDidLayoutSubviews() {
    if (m_text) {
        m_text->setGeometry(20, 20, std::max(0, view()->width() - 40), std::max(0, view()->height() - 40));
    }
}
