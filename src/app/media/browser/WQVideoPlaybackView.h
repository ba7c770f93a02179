/*
 * A widget that keeps a player's last frame for painting and for callers to read. Frames come over
 * a single stored connection, so it can be cut when the player is replaced.
 */
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "WQVideoPlayerEngine.h"

// Shows the frames of a player, aspect-fit on black.
class WQVideoPlaybackView : public QWidget {
    Q_OBJECT
public:
    explicit WQVideoPlaybackView(QWidget* parent = nullptr);

    // Not owned.
    void setPlayer(WQVideoPlayerEngine* player);
    [[nodiscard]] WQVideoPlayerEngine* player() const { return m_player; }
    [[nodiscard]] const QImage& currentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<WQVideoPlayerEngine> m_player;
    QMetaObject::Connection m_frames;
    QImage m_frame;
};
