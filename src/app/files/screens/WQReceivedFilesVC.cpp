#include "WQReceivedFilesVC.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "RVFileInfoView.h"
#include "RVFileManagerHelper.h"
#include "RVFileToolBarView.h"
#include "RVFileTypeHelper.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "RVNotSupportGuideView.h"
#include "RVScreenRegistry.h"
#include "StringHash.h"
#include "UIAccessibility.h"
#include "UIFontCustomFont.h"
#include "UINavigationController.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UrlOpener.h"
#include "WQScanFileVC.h"
#include "WQTableViewCellUtility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollArea>

namespace {

const QColor kBlue(24, 180, 237);
constexpr int kSide = 15;
constexpr int kReviewTop = 10;
constexpr int kReviewHeight = 40;
constexpr int kIndicatorTop = 20;
constexpr int kRemindTop = 50;
constexpr int kGuideGap = 15;
constexpr int kArchiveTop = 20;
constexpr int kArchiveBottom = 55;
// The App Store pages of the recommended archive apps.
const QString kFileManagerAppUrl = QStringLiteral("itms-apps://itunes.apple.com/cn/app/id548984223");
const QString kUnzipAppUrl = QStringLiteral("itms-apps://itunes.apple.com/cn/app/id649649718");

QLabel* greyLabel(QWidget* parent, double size) {
    auto* label = new QLabel(parent);
    label->setFont(UIFontCustomFont::systemFontOfSize(size));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    label->setPalette(grey);
    return label;
}

int bottomInset() {
    const DeviceProfile& device = DeviceProfile::current();
    return device.hasBottomInset() ? device.homeIndicatorHeight : 0;
}

} // namespace

WQReceivedFilesVC::WQReceivedFilesVC(QObject* parent) : UIViewController(parent) {}

WQReceivedFilesVC::~WQReceivedFilesVC() {
    if (m_request) {
        m_request->stop();
    }
    if (m_mInteractionController) {
        m_mInteractionController->setDelegate(nullptr);
    }
}

void WQReceivedFilesVC::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("WQReceivedFilesVC"), [](const QString&) { return new WQReceivedFilesVC(); }, false);
}

void WQReceivedFilesVC::setItem(std::shared_ptr<RVMessageItem> message) {
    m_item = std::move(message);
}

QString WQReceivedFilesVC::extensionOfName(const QString& filename) {
    return filename.section(QLatin1Char('.'), -1);
}

bool WQReceivedFilesVC::isPreviewable(const QString& filename) {
    const QString extension = extensionOfName(filename);
    return !extension.isEmpty() && kPreviewList.contains(extension, Qt::CaseInsensitive);
}

QString WQReceivedFilesVC::temporaryPathForUrl(const QString& fileurl, const QString& filename) {
    const QString folder = RVFileManagerHelper::pathForTemporaryDirectoryWithPath(
        QStringLiteral("downloads/") + Hash(fileurl), true);
    QString name = Paths::safeFileName(filename);
    if (name.isEmpty()) {
        name = QStringLiteral("file");
    }
    return folder + QLatin1Char('/') + name;
}

void WQReceivedFilesVC::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("文件预览"));
    if (!m_item) {
        m_item = std::make_shared<RVMessageItem>();
    }
    m_mFilePath = m_item->filepath();
    if (m_mFilePath == QLatin1String("(null)")) {
        m_mFilePath.clear();
    }
    if (m_mFilePath.isEmpty()) {
        const QString kept =
            RVFileManagerHelper::filePathOfCurrentUserWithFileurl(m_item->fileurl, m_item->filename);
        if (QFileInfo(kept).isFile()) {
            m_finalString = kept;
            m_mFilePath = kept;
        }
    }
    createMainUI();
}

void WQReceivedFilesVC::createMainUI() {
    const QString sizeText = m_item->filesize < 1
                                 ? QStringLiteral("未知大小")
                                 : WQTableViewCellUtility::translateDisplayFileSize(m_item->filesize);
    m_fileInfoView = new RVFileInfoView();
    m_fileInfoView->configIconName(RVFileTypeHelper::matchImageWithName(m_item->filename), m_item->filename,
                                   sizeText);

    m_toolView = new RVFileToolBarView(view());
    m_toolView->setBarStatus(hasLocalFile() ? RVFileToolBarView::kDownloaded
                                            : RVFileToolBarView::kNotDownloaded);
    QPointer<WQReceivedFilesVC> guard(this);
    m_toolView->setOperationHandle([guard](int operation) {
        if (guard) {
            guard->handleOperate(operation);
        }
    });

    const QString extension = extensionOfName(m_item->filename);
    if (isPreviewable(m_item->filename)) {
        m_middle = Middle::Previewable;
        m_fileInfoView->setParent(view());
        reviewBtn()->show();
    } else if (extension == QLatin1String("rar") || extension == QLatin1String("zip")) {
        m_middle = Middle::Archive;
        m_scrollView = new QScrollArea(view());
        m_scrollView->setFrameShape(QFrame::NoFrame);
        m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget();
        UIView::setBackgroundColor(content, Qt::white);
        m_fileInfoView->setParent(content);
        m_guideView = new RVNotSupportGuideView(content);
        m_guideView->setJumpAppsoreHandle(
            [](int tag) { UrlOpener::shared().openURL(QUrl(tag == 0 ? kFileManagerAppUrl : kUnzipAppUrl)); });
        m_scrollView->setWidget(content);
    } else {
        m_middle = Middle::Other;
        m_fileInfoView->setParent(view());
        indicatorLabel()->setText(kNotSupportedText);
        indicatorLabel()->show();
    }
    m_fileInfoView->show();
    m_toolView->raise();
}

void WQReceivedFilesVC::viewDidLayoutSubviews() {
    const int w = view()->width();
    const int h = view()->height();
    const int safeBottom = h - bottomInset();
    m_toolView->setGeometry(0, safeBottom - RVFileToolBarView::kHeight, w,
                            h - (safeBottom - RVFileToolBarView::kHeight));
    if (m_middle == Middle::Archive) {
        const int areaHeight = std::max(0, safeBottom - kArchiveBottom);
        m_scrollView->setGeometry(0, 0, w, areaHeight);
        const int infoHeight = m_fileInfoView->heightForWidth(w);
        const int guideHeight = m_guideView->heightForWidth(w);
        m_scrollView->widget()->resize(w, kArchiveTop + infoHeight + kGuideGap + guideHeight);
        m_fileInfoView->setGeometry(0, kArchiveTop, w, infoHeight);
        m_guideView->setGeometry(0, kArchiveTop + infoHeight + kGuideGap, w, guideHeight);
        return;
    }
    const int infoWidth = w - 2 * kSide;
    const int infoHeight = m_fileInfoView->heightForWidth(infoWidth);
    const int infoBottom = h / 2;
    m_fileInfoView->setGeometry(kSide, infoBottom - infoHeight, infoWidth, infoHeight);
    const int labelWidth = w - 2 * kSide;
    if (m_reviewBtn) {
        m_reviewBtn->setGeometry(kSide, infoBottom + kReviewTop, labelWidth, kReviewHeight);
    }
    if (m_indicatorLabel) {
        m_indicatorLabel->setGeometry(kSide, infoBottom + kIndicatorTop, labelWidth,
                                      m_indicatorLabel->heightForWidth(labelWidth));
    }
    if (m_remindLabel) {
        m_remindLabel->setGeometry(kSide, infoBottom + kRemindTop, labelWidth,
                                   m_remindLabel->heightForWidth(labelWidth));
    }
}

QPushButton* WQReceivedFilesVC::reviewBtn() {
    if (!m_reviewBtn) {
        m_reviewBtn = new QPushButton(QStringLiteral("在线预览"), view());
        m_reviewBtn->setFlat(true);
        m_reviewBtn->setAutoFillBackground(true);
        m_reviewBtn->setStyleSheet(
            QStringLiteral("QPushButton{background:#18B4ED;color:white;border-radius:4px;}"
                           "QPushButton:disabled{background:#8CD9F6;}"));
        m_reviewBtn->hide();
        connect(m_reviewBtn, &QPushButton::clicked, this, &WQReceivedFilesVC::reviewClicked);
        UIView::setNeedsLayout(view());
    }
    return m_reviewBtn;
}

QLabel* WQReceivedFilesVC::indicatorLabel() {
    if (!m_indicatorLabel) {
        m_indicatorLabel = greyLabel(view(), 12);
        m_indicatorLabel->setText(kNotSupportedText);
        m_indicatorLabel->hide();
        UIView::setNeedsLayout(view());
    }
    return m_indicatorLabel;
}

QLabel* WQReceivedFilesVC::remindLabel() {
    if (!m_remindLabel) {
        m_remindLabel = greyLabel(view(), 16);
        m_remindLabel->setTextFormat(Qt::RichText);
        m_remindLabel->setText(
            QStringLiteral("你也可<span style='color:#18B4ED'>取消预览</span>，并下载原文件查看"));
        m_remindLabel->setAccessibleName(QStringLiteral("你也可取消预览，并下载原文件查看"));
        m_remindLabel->hide();
        UIAccessibility::setRole(m_remindLabel, QAccessible::Button, [this] { pauseDownload(); });
        addGestureRecognizer(m_remindLabel,
                             new UITapGestureRecognizer([this](UIGestureRecognizer*) { pauseDownload(); }));
        UIView::setNeedsLayout(view());
    }
    return m_remindLabel;
}

bool WQReceivedFilesVC::hasLocalFile() const {
    return !m_mFilePath.isEmpty() && QFileInfo(m_mFilePath).isFile();
}

void WQReceivedFilesVC::reviewClicked() {
    if (hasLocalFile()) {
        previewFile();
    } else {
        downloadFileFromServer(true);
    }
}

void WQReceivedFilesVC::previewFile() {
    auto* scan = new WQScanFileVC(m_item);
    scan->setFilepath(m_mFilePath);
    if (navigationController()) {
        navigationController()->pushViewController(scan, true);
    } else {
        UIViewController::releaseIfUnowned(scan);
    }
}

void WQReceivedFilesVC::downloadFileFromServer(bool preview) {
    if (preview) {
        reviewBtn()->hide();
        indicatorLabel()->setText(QStringLiteral("在线预览加载中"));
        indicatorLabel()->show();
        remindLabel()->show();
        m_toolView->setOperateEnable(false);
    } else if (m_reviewBtn) {
        m_reviewBtn->setEnabled(false);
    }
    m_finalString = RVFileManagerHelper::filePathOfCurrentUserWithFileurl(m_item->fileurl, m_item->filename);
    m_mTempPath = temporaryPathForUrl(m_item->fileurl, m_item->filename);
    if (m_request) {
        m_request->stop();
    }
    const quint64 run = ++m_downloadRun;
    QPointer<WQReceivedFilesVC> guard(this);
    const qint64 statedSize = m_item->filesize;
    m_request = RVNetwork::reqForDownloadWithUrl(
        m_item->fileurl, m_mTempPath,
        [guard, run, preview, statedSize](const RVProgress& progress) {
            dispatch::mainAsync([guard, run, preview, progress, statedSize] {
                if (!guard || guard->m_downloadRun != run) {
                    return;
                }
                const qint64 c = progress.completedUnitCount;
                // An answer that states no length is shown against the size its message states.
                const qint64 t = progress.totalUnitCount > 0 ? progress.totalUnitCount : statedSize;
                const double fraction = t > 0 ? double(c) / double(t) : 0.0;
                if (preview) {
                    guard->indicatorLabel()->setText(QStringLiteral("在线预览加载中...(%1%)")
                                                         .arg(QString::number(fraction * 100, 'f', 0)));
                } else {
                    guard->m_toolView->configProgress(
                        fraction,
                        QStringLiteral("下载中...(%1 / %2)")
                            .arg(WQTableViewCellUtility::translateDisplayFileSize(c),
                                 WQTableViewCellUtility::translateDisplayFileSize(std::max<qint64>(t, 0))));
                }
            });
        },
        [guard, run, preview](bool success, const std::optional<QByteArray>&,
                              const std::optional<RVNetworkError>& error) {
            if (!guard || guard->m_downloadRun != run) {
                return;
            }
            guard->downloadFinished(preview, success, error);
        },
        statedSize);
}

void WQReceivedFilesVC::downloadFinished(bool preview, bool success,
                                         const std::optional<RVNetworkError>& error) {
    if (m_reviewBtn) {
        m_reviewBtn->setEnabled(true);
    }
    m_toolView->setOperateEnable(true);
    if (preview) {
        // The button comes back with the labels gone, so the preview can be opened again after
        // going back to this screen (or tried again after a failure).
        indicatorLabel()->hide();
        remindLabel()->hide();
        reviewBtn()->show();
    }
    if (success) {
        // The finished file moves into the user's folder; a move that fails leaves nothing
        // stored, so the message never points at a file that is not there.
        QFile::remove(m_finalString);
        if (!QFile::rename(m_mTempPath, m_finalString)) {
            logWarning(QStringLiteral("downloaded file not moved into place"));
            m_toolView->setBarStatus(RVFileToolBarView::kPaused);
            rv_showError(view(), kSaveFailedText, 1.5);
            return;
        }
        m_item->setFilepath(m_finalString);
        m_mFilePath = m_finalString;
        RVMessageDBHelper::updateAudioMessageFilepath(m_finalString, 0, m_item->guid);
        m_toolView->setBarStatus(RVFileToolBarView::kDownloaded);
        NotificationCenter::defaultCenter().post(kFinishDownloadNotification);
        if (preview) {
            previewFile();
        }
        return;
    }
    const bool stopped = isStoppedDownload(error);
    const bool badAddress =
        error && error->domain == RVNetworkErrorDomainRequest && error->code == RVNetworkErrorInvalidAddress;
    if ((stopped && !RVStoppedDownload::mayRetry(error->code)) || badAddress) {
        // The same address would bring the same answer: nothing offers to try it again.
        m_toolView->setBarStatus(RVFileToolBarView::kUnavailable);
        if (m_reviewBtn) {
            m_reviewBtn->setEnabled(false);
        }
    } else if (!preview) {
        m_toolView->setBarStatus(RVFileToolBarView::kPaused);
    }
    if (badAddress) {
        rv_showError(view(), kInvalidAddressText, kLongErrorDuration);
    } else if (stopped) {
        rv_showError(view(), RVStoppedDownload::textFor(error->code, m_item->filesize), kLongErrorDuration);
    } else if (error && error->domain == RVNetworkErrorDomainHttpStatus) {
        // A bad answer of the server ends the download without a word, as it always has.
        QFile::remove(m_mTempPath);
    } else if (!error || error->code != -999) {
        rv_showError(view(), kNetworkErrorText, 1.5);
    }
}

void WQReceivedFilesVC::pauseDownload() {
    if (isPreviewable(m_item->filename)) {
        indicatorLabel()->hide();
        remindLabel()->hide();
        reviewBtn()->show();
        reviewBtn()->setEnabled(true);
    }
    m_toolView->setOperateEnable(true);
    ++m_downloadRun;
    if (m_request) {
        m_request->stop();
    }
}

void WQReceivedFilesVC::openFileFromOtherApp() {
    const QUrl url = QUrl::fromLocalFile(m_mFilePath);
    if (!m_mInteractionController) {
        m_mInteractionController = std::make_unique<DocumentInteractionController>(url);
        m_mInteractionController->setDelegate(this);
    } else {
        m_mInteractionController->setURL(url);
    }
    if (!m_mInteractionController->presentOpenInMenuFromRect(view()->rect(), view(), true)) {
        rv_showError(view(), kCannotOpenText, 1.5);
    }
}

UIViewController*
WQReceivedFilesVC::documentInteractionControllerViewControllerForPreview(DocumentInteractionController*) {
    return this;
}

void WQReceivedFilesVC::handleOperate(int operation) {
    switch (operation) {
    case RVFileToolBarView::kDownload:
        m_toolView->setBarStatus(RVFileToolBarView::kDownloading);
        downloadFileFromServer(false);
        break;
    case RVFileToolBarView::kPause:
        m_toolView->setBarStatus(RVFileToolBarView::kPaused);
        pauseDownload();
        break;
    case RVFileToolBarView::kOpenInOtherApp:
        m_toolView->setBarStatus(RVFileToolBarView::kDownloaded);
        openFileFromOtherApp();
        break;
    default:
        break;
    }
}

void WQReceivedFilesVC::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // A download does not go on behind another screen; what arrived so far is kept for a resume.
    ++m_downloadRun;
    if (m_request) {
        m_request->stop();
    }
}
