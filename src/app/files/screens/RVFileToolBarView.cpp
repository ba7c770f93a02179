/*
 * Shows the controls that fit a download's state and reports taps as operation codes. setBarStatus
 * picks which controls are visible and how the download button looks, then lays the bar out again
 * because that button's width depends on the status. Every button leads to operateBtnClicked,
 * which turns its tag into an operation for the handler. The bar does not change its own status on
 * a tap; whoever handles the operation calls setBarStatus and configProgress.
 */
#include "RVFileToolBarView.h"

#include "ImageAssets.h"
#include "RVButton.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

namespace {

const QColor kBlue(24, 180, 237);
const QColor kGrey(153, 153, 153);
constexpr int kSide = 15;
// Half of kHeight, 50; the controls are centred on it.
constexpr int kCenterY = 25;
constexpr int kCloseSide = 30;

} // namespace

RVFileToolBarView::RVFileToolBarView(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, QColor(248, 248, 248));
    m_downBtn = makeButton(0);
    m_externalOpenBtn = makeButton(1);
    m_externalOpenBtn->setTitle(QStringLiteral("用其他应用打开"));
    m_externalOpenBtn->setTitleColor(kBlue);
    m_externalOpenBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    m_transmitBtn = makeButton(2);
    m_transmitBtn->setImage(ImageAssets::image(QStringLiteral("btn_file_review_forward_normal")));
    m_transmitBtn->setAccessibleName(QStringLiteral("转发"));
    // setBarStatus does not touch this button, so its visibility is independent of the download's
    // state.
    m_transmitBtn->hide();
    m_closeBtn = makeButton(3);
    m_closeBtn->setImage(ImageAssets::image(QStringLiteral("icon_common_error_tip_normal")));
    m_closeBtn->setAccessibleName(QStringLiteral("暂停下载"));
    m_progressView = new QProgressBar(this);
    // Steps of a thousandth, matching the factor in configProgress.
    m_progressView->setRange(0, 1000);
    m_progressView->setTextVisible(false);
    m_progressView->setFixedHeight(4);
    m_progressView->setAccessibleName(QStringLiteral("下载进度"));
    m_progressLabel = new QLabel(this);
    m_progressLabel->setFont(UIFontCustomFont::systemFontOfSize(10));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    QPalette grey = m_progressLabel->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    m_progressLabel->setPalette(grey);
    // Comes last because it shows, hides and places the children made above.
    setBarStatus(kNotDownloaded);
}

RVButton* RVFileToolBarView::makeButton(int tag) {
    auto* button = new RVButton(this);
    button->setProperty("tag", tag);
    connect(button, &QAbstractButton::clicked, this, [this, button] { operateBtnClicked(button); });
    return button;
}

void RVFileToolBarView::operateBtnClicked(QAbstractButton* sender) {
    // Indexed by button tag, whose order differs from the Operation values: tag 1, open elsewhere,
    // gives 2, and tag 3, the close button, gives 1, pause. Keep this table in step with the
    // makeButton calls.
    static constexpr int kOperations[] = {kDownload, kOpenInOtherApp, kForward, kPause};
    // A null sender, or one without a tag property, counts as tag 0 and so means download.
    const int tag = sender ? sender->property("tag").toInt() : 0;
    const int operation = tag >= 0 && tag <= 3 ? kOperations[tag] : kDownload;
    if (m_operationHandle) {
        m_operationHandle(operation);
    }
}

void RVFileToolBarView::setBarStatus(int status) {
    m_barStatus = status;
    switch (status) {
    case kNotDownloaded:
        m_downBtn->show();
        // The same button carries a title when paused or unavailable, so this case clears it and
        // those clear the image.
        m_downBtn->setTitle(QString());
        m_downBtn->setImage(ImageAssets::image(QStringLiteral("btn_file_review_download_normal")));
        m_downBtn->setAccessibleName(QStringLiteral("下载"));
        m_externalOpenBtn->hide();
        m_progressView->hide();
        m_progressLabel->hide();
        m_closeBtn->hide();
        break;
    case kDownloading:
        m_downBtn->hide();
        m_externalOpenBtn->hide();
        m_progressView->show();
        m_progressLabel->show();
        m_closeBtn->show();
        break;
    case kPaused:
        m_downBtn->show();
        m_downBtn->setImage(QImage());
        // Resuming has no operation of its own: a tap here still reports kDownload.
        m_downBtn->setTitle(QStringLiteral("恢复下载"));
        m_downBtn->setTitleColor(kBlue);
        m_downBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
        m_downBtn->setAccessibleName(QStringLiteral("恢复下载"));
        m_externalOpenBtn->hide();
        m_progressView->hide();
        m_progressLabel->hide();
        m_closeBtn->hide();
        break;
    case kUnavailable:
        m_downBtn->show();
        m_downBtn->setImage(QImage());
        m_downBtn->setTitle(QStringLiteral("无法下载"));
        m_downBtn->setTitleColor(kGrey);
        m_downBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
        m_downBtn->setAccessibleName(QStringLiteral("无法下载"));
        // setOperateEnable(true) leaves the button disabled for as long as this status lasts.
        m_downBtn->setEnabled(false);
        m_externalOpenBtn->hide();
        m_progressView->hide();
        m_progressLabel->hide();
        m_closeBtn->hide();
        break;
    case kDownloaded:
        m_downBtn->hide();
        m_externalOpenBtn->show();
        m_progressView->hide();
        m_progressLabel->hide();
        m_closeBtn->hide();
        break;
    default:
        break;
    }
    // A status change brings no resize event of its own, yet the download button may need its
    // other width.
    resizeEvent(nullptr);
}

void RVFileToolBarView::setOperateEnable(bool enable) {
    // The close button is left out, so a running download can be paused even while the others are
    // disabled.
    m_downBtn->setEnabled(enable && m_barStatus != kUnavailable);
    m_externalOpenBtn->setEnabled(enable);
    m_transmitBtn->setEnabled(enable);
}

void RVFileToolBarView::configProgress(double fraction, const QString& formatedSize) {
    // A fraction of 0.25 gives 250; values outside 0 to 1 stop at the ends, so 1.2 gives 1000.
    m_progressView->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
    m_progressLabel->setText(formatedSize);
}

void RVFileToolBarView::resizeEvent(QResizeEvent*) {
    const int w = width();
    // The two titled states need 90, the icon just 49.
    const int downWidth = m_barStatus == kPaused || m_barStatus == kUnavailable ? 90 : 49;
    m_downBtn->setGeometry(kSide, kCenterY - 49 / 2, downWidth, 49);
    m_externalOpenBtn->setGeometry(kSide, kCenterY - 15, 130, 30);
    const int progressRight = w - 50;
    m_progressView->setGeometry(kSide, kCenterY - 2, std::max(1, progressRight - kSide), 4);
    m_closeBtn->setGeometry(progressRight + 4, kCenterY - kCloseSide / 2, kCloseSide, kCloseSide);
    m_transmitBtn->setGeometry(w - kSide - 30, kCenterY - 15, 30, 30);
    // Sits 2 above the progress bar: top at 25 - 2 - 2 - 14 = 7, bottom at 21, with the bar
    // starting at 23.
    m_progressLabel->setGeometry(kSide, kCenterY - 2 - 2 - 14, std::max(1, progressRight - kSide), 14);
}
