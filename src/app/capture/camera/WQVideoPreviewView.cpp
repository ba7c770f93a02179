/*
 * Shows a clip by painting the frames that a ClipPlayer hands over. Loading a clip probes its size
 * and display matrix, lays out the picture rectangle and then gives the path to the player. The
 * player's item-changed handler sets up looping and, on the first clip, the observers for
 * application activity. Those two observers share a saved position and a flag, so playback resumes
 * only if it was running before.
 */
#include "WQVideoPreviewView.h"

#include "AppState.h"
#include "ClipPlayer.h"
#include "MediaProbe.h"
#include "NotificationCenter.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kGrid = 16.0;

} // namespace

WQVideoPreviewView::WQVideoPreviewView(QWidget* parent)
    : QWidget(parent), m_player(std::make_unique<ClipPlayer>()) {
    // Tells Qt not to clear the background, which obliges paintEvent() to cover the whole widget;
    // its black fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_currentAssetResolution = size();
    m_player->setItemChangedHandler([this] { currentItemChanged(); });
    m_player->setFrameHandler([this](const QImage& frame) {
        // A frame is turned only if its orientation disagrees with the clip's display size. For a
        // 1080x1920 clip, a 1920x1080 frame is turned and a 1080x1920 one is used as it is.
        const bool frameLandscape = frame.width() > frame.height();
        const bool clipLandscape = m_currentAssetResolution.width() > m_currentAssetResolution.height();
        m_frame = frameLandscape != clipLandscape && !m_turn.isIdentity() ? frame.transformed(m_turn) : frame;
        update();
    });
}

WQVideoPreviewView::~WQVideoPreviewView() {
    // The observers and handlers capture this, so they are removed while the player and the other
    // members still exist.
    NotificationCenter::defaultCenter().removeObserver(this);
    m_player->setItemChangedHandler({});
    m_player->setFrameHandler({});
    m_player->setDidPlayToEndHandler({});
}

QRectF WQVideoPreviewView::playerLayerFrame(QSizeF bounds, QSizeF resolution, bool upsideDown) {
    // Width rounds up to the grid and height rounds down. Bounds of 375x667 with a 1080x1920 clip
    // give a width of 384, then 682.67 rounded down to 672, placed at y = -2.5.
    const double layerWidth = std::ceil(bounds.width() / kGrid) * kGrid;
    // A resolution without width gives height 0 instead of a division by zero.
    const double layerHeight =
        resolution.width() > 0
            ? std::floor(layerWidth * resolution.height() / resolution.width() / kGrid) * kGrid
            : 0;
    // The rounded width can exceed the bounds. The surplus, 9 in the example above, hangs off the
    // right edge, or off the left one when upsideDown is set.
    const double x = upsideDown ? bounds.width() - layerWidth : 0;
    return {x, (bounds.height() - layerHeight) / 2, layerWidth, layerHeight};
}

void WQVideoPreviewView::setVideoURL(const QUrl& url) {
    const QString path = url.toLocalFile();
    const auto info = MediaProbe::videoInfo(path);
    // Without probe data the widget's own size stands in for the clip's, with no turn. The path
    // still goes to the player.
    if (!info) {
        m_isUpsideDown = false;
        m_turn = {};
        m_currentAssetResolution = size();
    } else {
        // The comparison covers the offsets as well, so the same turn with a translation does not
        // count.
        m_isUpsideDown = info->preferredTransform == QTransform(0, -1, 1, 0, 0, 0);
        m_currentAssetResolution = MediaProbe::displaySize(*info);
        const QTransform& t = info->preferredTransform;
        // Only the turning part is kept, because QImage::transformed() works out its own offset.
        m_turn = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
    }
    layoutPlayerLayer();
    // Drops the previous clip's last frame so that it isn't painted in the new layout.
    m_frame = {};
    m_player->setSource(path);
}

void WQVideoPreviewView::startPlay() {
    m_player->play();
}

void WQVideoPreviewView::stopPlay() {
    m_player->pause();
}

void WQVideoPreviewView::currentItemChanged() {
    // Cleared before the check, so an empty source leaves no loop handler behind.
    m_player->setDidPlayToEndHandler({});
    if (m_player->source().isEmpty()) {
        return;
    }
    m_player->setDidPlayToEndHandler([this] { playerItemDidReachEnd(); });
    // Later clips reuse the first registration; registering again would add a second set of
    // observers.
    if (!m_observingActivity) {
        m_observingActivity = true;
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(AppState::WillResignActiveNotification, this,
                           [this](const Notification&) { applicationWillResignActive(); });
        center.addObserver(AppState::DidBecomeActiveNotification, this,
                           [this](const Notification&) { applicationDidBecomeActive(); });
    }
}

void WQVideoPreviewView::playerItemDidReachEnd() {
    m_player->seek(0);
    m_player->play();
}

void WQVideoPreviewView::applicationWillResignActive() {
    // A clip that was already paused leaves the flag unset and so stays paused on return.
    if (m_player->rate() > 0 && !m_player->hasError()) {
        m_player->pause();
        m_lastPlayTime = m_player->currentTime();
        m_isPlayingBeforResignActive = true;
    }
}

void WQVideoPreviewView::applicationDidBecomeActive() {
    if (!m_isPlayingBeforResignActive) {
        return;
    }
    m_isPlayingBeforResignActive = false;
    // The seek may finish after the view is gone. The QPointer is null by then, and the callback
    // does nothing.
    QPointer<WQVideoPreviewView> self(this);
    m_player->seek(m_lastPlayTime, [self](bool finished) {
        if (self && finished) {
            self->m_player->play();
        }
    });
}

void WQVideoPreviewView::resizeEvent(QResizeEvent*) {
    // Once a clip is loaded its own proportions have to survive resizing, so the size is followed
    // only while there is none.
    if (m_player->source().isEmpty()) {
        m_currentAssetResolution = size();
    }
    layoutPlayerLayer();
}

void WQVideoPreviewView::layoutPlayerLayer() {
    m_playerLayerFrame = playerLayerFrame(size(), m_currentAssetResolution, m_isUpsideDown);
    update();
}

void WQVideoPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull()) {
        return;
    }
    painter.setClipRect(rect());
    painter.setClipRect(m_playerLayerFrame, Qt::IntersectClip);
    // Grid rounding changes the proportions slightly, so the frame is scaled to cover the
    // rectangle and the clip cuts the rest. A 1080x1920 frame in 384x672 becomes 384x682.67 and
    // loses about 5.3 at the top and bottom.
    const QSizeF filled =
        QSizeF(m_frame.size()).scaled(m_playerLayerFrame.size(), Qt::KeepAspectRatioByExpanding);
    const QPointF centre = m_playerLayerFrame.center();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(centre.x() - filled.width() / 2, centre.y() - filled.height() / 2,
                             filled.width(), filled.height()),
                      m_frame);
}
