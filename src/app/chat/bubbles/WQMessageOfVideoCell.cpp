/*
 * Shows a video message as a poster picture with a play button or a sending indicator over it. A
 * configure works out the poster size, looks for a poster in the saved pictures, the local video
 * and the server, in that order, and then sets the overlay from the message's status. A server
 * poster may arrive later; m_posterTicket marks the request under way, and a new load or a reuse
 * cancels it. While a video is being sent, a ring spins until there is progress to draw as a pie,
 * and m_progress holds the highest value so far.
 */
#include "WQMessageOfVideoCell.h"

#include "ConstraintMaker.h"
#include "ImageAssets.h"
#include "MediaProbe.h"
#include "RVChatCache.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "RVRoundAnimationView.h"
#include "SBPieChartView.h"
#include "UIImageView.h"
#include "WQMediaSendState.h"
#include "WQMessageUtility.h"
#include "WQStretchableImageView.h"

#include <QLabel>

#include <algorithm>
#include <utility>

namespace {

using namespace WQMediaSendState;

const QColor kPosterBackground(0xDE, 0xDF, 0xE1);
constexpr int kIndicatorSize = 40;

} // namespace

WQMessageOfVideoCell::WQMessageOfVideoCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                           QWidget* parent)
    : WQBaseMessageCell(style, reuseIdentifier, parent),
      m_uploadState(contentView(), messageBackgroudView()) {
    m_videoImageView = new UIImageView(messageBackgroudView());
    m_videoImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_videoImageView->setBackgroundColor(kPosterBackground);
    m_videoImageView->setCornerRadius(12.5);
    m_videoImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    // The play button, the pie and the ring are all children of the poster view, so they centre on
    // it and, like it, let presses through to the bubble.
    m_playImageView = new UIImageView(ImageAssets::image(QStringLiteral("icon_message_cell_videoPlay_gray")),
                                      m_videoImageView);
    makeConstraints(m_playImageView, [](ConstraintMaker& make) {
        make.size().equalTo(QSize(kIndicatorSize, kIndicatorSize));
        make.center().equalToSuperview();
    });
}

QWidget* WQMessageOfVideoCell::messageOfImageCellImageView() {
    return m_videoImageView;
}

// With width 120 and height 200, a fileurl ending in a.mp4 becomes one ending in
// a.mp4_120x200.jpg, so each size has its own address.
QString WQMessageOfVideoCell::serverPosterURL(const QString& fileurl, int width, int height) {
    return QStringLiteral("%1_%2x%3.jpg").arg(fileurl).arg(width).arg(height);
}

void WQMessageOfVideoCell::configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                                  qint64 chatType, bool isEditing) {
    WQBaseMessageCell::configChateMessageCell(message, msgIndexPath, chatType, isEditing);
    if (!message) {
        return;
    }
    messageBackgroudView()->clearImages();
    const QStringList size = WQMessageUtility::calculateCellVideoSizeWithMessage(*message);
    // A missing entry reads as an empty string and so as 0, which makes a short list give a zero
    // size instead of an out-of-range access. Fractions are cut off: 120.7 becomes 120.
    const int width = int(size.value(0).toFloat());
    const int height = int(size.value(1).toFloat());
    // Kept for loadPreviewOnTap, which has to ask for the same size to get the same server
    // address.
    m_posterSize = QSize(width, height);
    loadPoster(width, height, false);
    layoutPictureBubble(m_videoImageView, width);
    setBubbleAccessibleName(QStringLiteral("视频"));
    configMessageStatus();
}

void WQMessageOfVideoCell::loadPreviewOnTap() {
    // A poster already on show needs no second load. An empty view is tried again from the first
    // source on, this time with the tapped flag passed to the fetcher.
    if (message() && m_videoImageView->image().isNull()) {
        loadPoster(m_posterSize.width(), m_posterSize.height(), true);
    }
}

void WQMessageOfVideoCell::loadPoster(int width, int height, bool tapped) {
    const Message& m = message();
    // Both ways an earlier poster could still arrive are stopped before a new source is chosen.
    // Swapping the ticket for 0 keeps it from being used a second time.
    m_videoImageView->cancelCurrentImageLoad();
    WQMediaPreviewFetcher::shared().cancel(std::exchange(m_posterTicket, 0));
    if (!m->filename.isEmpty()) {
        // The saved poster is named after the video: clip.mp4 is looked up as clip.PNG. The match
        // is case-sensitive.
        QString posterName = m->filename;
        posterName.replace(QStringLiteral(".mp4"), QStringLiteral(".PNG"));
        const QImage saved = WQMessageUtility::readLocalImageCacheWithFilename(posterName);
        if (!saved.isNull()) {
            m_videoImageView->setImage(saved);
            RVChatCache::shared().setThumbnailForCell(m->guid, saved);
            return;
        }
    }
    const QString path = m->filepath();
    if (!path.isEmpty() && RVFileManagerHelper::existsItemAtPath(path)) {
        // A local video without a saved poster: no server poster either, even when no frame decodes.
        const QImage frame = MediaProbe::posterFrame(path, kPosterFrameSeconds);
        // When no frame decodes, the view stays empty, so a later tap tries the decoding again.
        m_videoImageView->setImage(frame);
        RVChatCache::shared().setThumbnailForCell(m->guid, frame);
        return;
    }
    const QUrl url(serverPosterURL(m->fileurl, width, height));
    if (WQMediaPreviewFetcher::isKept(url)) {
        showServerPoster(url);
        return;
    }
    // Until the fetch ends, the plain background shows rather than another message's poster. The
    // null image is also what loadPreviewOnTap tests for.
    m_videoImageView->setImage({});
    m_posterTicket =
        WQMediaPreviewFetcher::shared().fetch(url, WQMediaPreviewFetcher::Kind::Poster, m->filesize, tapped,
                                              this, [this, url](WQMediaPreviewFetcher::Outcome outcome) {
                                                  // The request is over, so its ticket is forgotten
                                                  // first. An outcome other than Kept leaves the
                                                  // poster empty.
                                                  m_posterTicket = 0;
                                                  if (outcome == WQMediaPreviewFetcher::Outcome::Kept) {
                                                      showServerPoster(url);
                                                  }
                                              });
}

void WQMessageOfVideoCell::showServerPoster(const QUrl& url) {
    // The guid is copied now because the row may show another message by the time the picture is
    // loaded, and the thumbnail must be filed under the message it belongs to.
    const QString guid = message()->guid;
    m_videoImageView->setImageWithFile(WQMediaPreviewFetcher::cachePath(url), {},
                                       [guid](const QImage& image, const QString&, const QUrl&) {
                                           RVChatCache::shared().setThumbnailForCell(guid, image);
                                       });
}

SBPieChartView* WQMessageOfVideoCell::indicatorView() {
    // Built on demand; removeIndicator sets the pointer back to null, so the next call builds a
    // fresh pie. The ring below works the same way.
    if (!m_indicatorView) {
        m_indicatorView = new SBPieChartView(m_videoImageView);
        m_indicatorView->setGeometry(0, 0, kIndicatorSize, kIndicatorSize);
        m_indicatorView->setPieChartType(3);
        m_indicatorView->setRadiusOffset(2.0);
        m_indicatorView->setProgressColor(QColor(255, 255, 255, 204));
        m_indicatorView->setCircleBackgroundColor(Qt::white);
        m_indicatorView->setProgressBackgroundColor(QColor(0, 0, 0, 51));
        makeConstraints(m_indicatorView, [](ConstraintMaker& make) {
            make.size().equalTo(QSize(kIndicatorSize, kIndicatorSize));
            make.center().equalToSuperview();
        });
        m_indicatorView->show();
    }
    return m_indicatorView;
}

RVRoundAnimationView* WQMessageOfVideoCell::roundAnimationView() {
    if (!m_roundAnimationView) {
        m_roundAnimationView = new RVRoundAnimationView(m_videoImageView);
        m_roundAnimationView->setGeometry(0, 0, kIndicatorSize, kIndicatorSize);
        m_roundAnimationView->updateWithConfigure([](RVRoundAnimationViewConfigure& configure) {
            configure.outBackgroundColor = Qt::transparent;
            configure.inBackgroundColor = Qt::white;
            configure.duration = 1.0;
            configure.strokeStart = 0;
            configure.strokeEnd = 0.8;
            configure.inLineWidth = 1;
            configure.outLineWidth = 1;
            configure.position = 1;
        });
        makeConstraints(m_roundAnimationView, [](ConstraintMaker& make) {
            make.size().equalTo(QSize(kIndicatorSize, kIndicatorSize));
            make.center().equalToSuperview();
        });
        m_roundAnimationView->show();
    }
    return m_roundAnimationView;
}

void WQMessageOfVideoCell::removeIndicator() {
    delete m_indicatorView;
    m_indicatorView = nullptr;
}

void WQMessageOfVideoCell::removeRound() {
    delete m_roundAnimationView;
    m_roundAnimationView = nullptr;
}

void WQMessageOfVideoCell::showRound() {
    // The animation starts when the ring is new, so further status updates leave a running ring
    // alone instead of restarting it. The pie is removed so that the two do not lie over each
    // other.
    if (!m_roundAnimationView) {
        roundAnimationView()->startAnimation();
    }
    removeIndicator();
}

void WQMessageOfVideoCell::configMessageStatus() {
    const Message& m = message();
    if (!m) {
        return;
    }
    // A status other than Sending and Queued means no upload is under way: the label, the pie and
    // the ring go, and the play button returns.
    if (m->status != Sending && m->status != Queued) {
        m_uploadState.removeLabel();
        removeIndicator();
        removeRound();
        m_playImageView->show();
        return;
    }
    m_uploadState.show(
        *m, [this](double progress) { setProgress(progress, false); },
        [this, m] {
            // A queued message, or one being sent with progress still 0, gets the ring; one being
            // sent at 0.3 gets the pie at 0.3 instead.
            if (m->status == Sending && m_progress > 0) {
                removeRound();
                indicatorView()->updateDownloadedBytes(m_progress);
            } else {
                showRound();
            }
        });
    m_playImageView->hide();
}

void WQMessageOfVideoCell::setProgress(double progress, bool animated) {
    (void)animated;
    // Progress moves forward only: after 0.5 a report of 0.4 is dropped, while a repeated 0.5
    // passes. Reports are also ignored unless the bound message is being sent.
    if (progress < m_progress || !message() || message()->status != Sending) {
        return;
    }
    // The full value is stored and the drawn one alone is capped; storing the capped value would
    // let a later, lower report pass the test above.
    m_progress = progress;
    indicatorView()->updateDownloadedBytes(std::min(progress, kPieCap));
}

void WQMessageOfVideoCell::prepareForReuse() {
    WQBaseMessageCell::prepareForReuse();
    m_videoImageView->cancelCurrentImageLoad();
    WQMediaPreviewFetcher::shared().cancel(std::exchange(m_posterTicket, 0));
    m_videoImageView->setImage({});
    // Without this reset, setProgress would drop the next message's first reports as lower than
    // those of the last one.
    m_progress = 0;
    removeIndicator();
    removeRound();
}
