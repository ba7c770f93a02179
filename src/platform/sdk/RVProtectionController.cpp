/*
 * Builds the repair screen in code and runs the repair when its button is tapped. The config is
 * read once, while the view loads, so it has to be set before that; the two blocks are read only
 * at the tap. The repair runs in a fixed order: begin block, reset of the launch count, finished
 * block.
 */
#include "RVProtectionController.h"

#include "ImageAssets.h"
#include "RVBootingProtection.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RVProtectionController::RVProtectionController(QObject* parent) : UIViewController(parent) {
    setTitle(QStringLiteral("修复"));
}

void RVProtectionController::viewDidLoad() {
    QWidget* root = view();
    root->setObjectName(QStringLiteral("protectionView"));
    // The selector names the root only, so the white background does not spread to the child
    // labels.
    root->setStyleSheet(QStringLiteral("#protectionView { background: white; }"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(30, 120, 30, 60);
    layout->setSpacing(16);

    auto* icon = new QLabel(root);
    icon->setAlignment(Qt::AlignCenter);
    if (!m_config.protectionIconName.isEmpty()) {
        icon->setPixmap(ImageAssets::pixmap(m_config.protectionIconName));
    }
    layout->addWidget(icon);

    auto* headline = new QLabel(QStringLiteral("检测到应用连续启动失败"), root);
    headline->setAlignment(Qt::AlignCenter);
    headline->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #1C1919;"));
    layout->addWidget(headline);

    auto* detail = new QLabel(QStringLiteral("点击下方按钮清理本地设置后即可恢复使用"), root);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    detail->setStyleSheet(QStringLiteral("font-size: 14px; color: #666666;"));
    layout->addWidget(detail);

    QStringList contacts;
    if (!m_config.wechatId.isEmpty()) {
        contacts << QStringLiteral("客服微信：%1").arg(m_config.wechatId);
    }
    if (!m_config.phoneId.isEmpty()) {
        contacts << QStringLiteral("客服电话：%1").arg(m_config.phoneId);
    }
    // With neither contact set the label is added empty; with both, each takes its own line.
    auto* contact = new QLabel(contacts.join(QLatin1Char('\n')), root);
    contact->setAlignment(Qt::AlignCenter);
    contact->setStyleSheet(QStringLiteral("font-size: 13px; color: #999999;"));
    layout->addWidget(contact);
    layout->addStretch(1);

    m_fixButton = new QPushButton(kFixButtonTitle, root);
    m_fixButton->setFixedHeight(44);
    // The radius of 22 is half the fixed height of 44, which makes the ends round. The default
    // colours come out as #ff1744b's form of name(), two hex digits per channel.
    m_fixButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 22px;"
                       " font-size: 16px; } QPushButton:pressed { background: %2; }")
            .arg(m_config.btnNormalBackgroudColor.name(), m_config.btnHighBackgroudColor.name()));
    connect(m_fixButton, &QPushButton::clicked, this, &RVProtectionController::startFix);
    layout->addWidget(m_fixButton);
}

void RVProtectionController::startFix() {
    if (m_fixing) {
        return;
    }
    // Never set back, so one controller runs its repair once, even if a block calls startFix
    // again.
    m_fixing = true;
    // The finished block usually replaces this screen as the window's root; copies keep the
    // blocks alive until they have returned.
    const Block beginFix = m_beginFix;
    const Block fixFinished = m_fixFinished;
    if (beginFix) {
        beginFix();
    }
    // Comes after the begin block, so a process that ends during the repair keeps its count. From
    // here on no member is touched, because the finished block may destroy this object.
    RVBootingProtection::resetCrashOnLaunchCount();
    if (fixFinished) {
        fixFinished();
    }
}
