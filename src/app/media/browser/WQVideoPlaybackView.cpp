/*
 * Paints the latest frame received from a player, scaled to fit a black widget. setPlayer()
 * chooses whose frames arrive, and paintEvent() draws whichever image is held.
 */
#include "WQVideoPlaybackView.h"

#include "UIImageView.h"
#include "WQVideoPlayerEngine.h"

#include <QPainter>

WQVideoPlaybackView::WQVideoPlaybackView(QWidget* parent) : QWidget(parent) {}

void WQVideoPlaybackView::setPlayer(WQVideoPlayerEngine* player) {
    if (m_player == player) {
        return;
    }
    // The old player's frames stop and its last picture goes, so neither shows under the new one.
    disconnect(m_frames);
    m_player = player;
    m_frame = QImage();
    if (player) {
        m_frames = connect(player, &WQVideoPlayerEngine::frameChanged, this, [this](const QImage& frame) {
            m_frame = frame;
            update();
        });
    }
    update();
}

void WQVideoPlaybackView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(contentRectForImage(m_frame.size(), rect(), UIViewContentMode::ScaleAspectFit),
                          m_frame);
    }
}
