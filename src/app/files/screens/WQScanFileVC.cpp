#include "WQScanFileVC.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "PhotoLibrary.h"
#include "QuickLookPreviewController.h"
#include "RVMessageItem.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"
#include "UIViewHUD.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

constexpr int kSaveSide = 49;
constexpr int kSaveInset = 5;

} // namespace

WQScanFileVC::WQScanFileVC(std::shared_ptr<RVMessageItem> messageItem, QObject* parent)
    : UIViewController(parent), m_messageItem(std::move(messageItem)) {}

WQScanFileVC::~WQScanFileVC() {
    if (m_previewVC) {
        m_previewVC->setPreviewItem({});
        m_previewVC->removeFromParentViewController();
        delete m_previewVC;
    }
}

bool WQScanFileVC::isSavablePicture(const QString& path) {
    for (const char* suffix : {".jpg", ".JPG", ".jpeg", ".JPEG", ".PNG", ".png"}) {
        if (path.endsWith(QLatin1String(suffix))) {
            return true;
        }
    }
    return false;
}

void WQScanFileVC::viewDidLoad() {
    setTitle(m_messageItem ? m_messageItem->filename : QString());
    UIView::setBackgroundColor(view(), Qt::white);
    QFile file(m_filepath);
    // An empty file is still a file to show; only a missing or unreadable one is not.
    if (m_filepath.isEmpty() || !QFileInfo(m_filepath).isFile() || !file.open(QIODevice::ReadOnly)) {
        createLoadingView();
        return;
    }
    file.close();
    m_previewVC = new QuickLookPreviewController();
    const QString path = m_filepath;
    m_previewVC->setPreviewItem([this] { return backS(); });
    addChildViewController(m_previewVC);
    UIView::addSubview(view(), m_previewVC->view());
    UIView::setBackgroundColor(m_previewVC->view(), Qt::white);
    m_previewVC->didMoveToParentViewController(this);
    if (isSavablePicture(path)) {
        m_saveBtn = new QPushButton(view());
        m_saveBtn->setFlat(true);
        m_saveBtn->setIcon(ImageAssets::pixmap(QStringLiteral("btn_file_review_download_normal")));
        m_saveBtn->setIconSize(QSize(kSaveSide, kSaveSide));
        m_saveBtn->setAccessibleName(QStringLiteral("保存到相册"));
        connect(m_saveBtn, &QPushButton::clicked, this, &WQScanFileVC::saveToLocal);
    }
}

void WQScanFileVC::viewDidLayoutSubviews() {
    const DeviceProfile& device = DeviceProfile::current();
    const int w = view()->width();
    if (m_previewVC) {
        const int height = device.screenHeight - device.topBarHeight() - (device.hasBottomInset() ? 34 : 0);
        m_previewVC->view()->setGeometry(0, 0, w, std::min(height, view()->height()));
    }
    if (m_saveBtn) {
        const int bottom = view()->height() - (device.hasBottomInset() ? device.homeIndicatorHeight : 0);
        m_saveBtn->setGeometry(w - kSaveInset - kSaveSide, bottom - kSaveInset - kSaveSide, kSaveSide,
                               kSaveSide);
        m_saveBtn->raise();
    }
    if (m_noMessageBakegroudView) {
        m_noMessageBakegroudView->setGeometry(view()->rect());
    }
}

void WQScanFileVC::saveToLocal() {
    rv_showActivityMessage(view(), QStringLiteral("保存中"));
    QFile file(m_filepath);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QPointer<WQScanFileVC> guard(this);
    auto finish = [guard](bool success, const QString&) {
        if (!guard) {
            return;
        }
        if (!success) {
            rv_showError(guard->view(), QStringLiteral("保存失败"), 1.0);
            return;
        }
        rv_showSuccess(guard->view(), QStringLiteral("保存成功"), 1.0);
        if (guard->m_saveBtn) {
            guard->m_saveBtn->hide();
        }
    };
    if (data.isEmpty()) {
        finish(false, {});
        return;
    }
    PhotoLibrary::shared().saveImageData(data, QFileInfo(m_filepath).suffix().toLower(), finish);
}

void WQScanFileVC::createLoadingView() {
    const DeviceProfile& device = DeviceProfile::current();
    m_noMessageBakegroudView = new QWidget(view());
    UIView::setBackgroundColor(m_noMessageBakegroudView, Qt::white);
    const int w = device.screenWidth;
    const int h = device.screenHeight;
    auto* icon = new UIImageView(ImageAssets::image(QStringLiteral("icon_common_warnning_tip_normal")),
                                 m_noMessageBakegroudView);
    icon->setGeometry(w / 2 - 80 - 10, h / 2 - 80 - 10, 20, 20);
    auto* label = new QLabel(kMissingText, m_noMessageBakegroudView);
    label->setFont(UIFontCustomFont::boldSystemFontOfSize(15));
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    label->setPalette(grey);
    label->setGeometry(w / 2 + 50 - 95, h / 2 - 80 - 10, 190, 20);
}
