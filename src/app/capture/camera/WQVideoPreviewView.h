#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>
#include <QUrl>
#include <QWidget>

#include <memory>

class ClipPlayer;

// Plays the clip just recorded, full width and in an endless loop, behind the review buttons.
// The picture keeps the clip's proportions on a 16-point grid, centred vertically; playback
// pauses while the application is inactive and resumes where it stopped.
class WQVideoPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit WQVideoPreviewView(QWidget* parent = nullptr);
    ~WQVideoPreviewView() override;

    // Loads the clip; playback does not start by itself.
    void setVideoURL(const QUrl& url);
    void startPlay();
    void stopPlay();

    [[nodiscard]] ClipPlayer* player() const { return m_player.get(); }
    [[nodiscard]] QSizeF currentAssetResolution() const { return m_currentAssetResolution; }
    [[nodiscard]] bool isUpsideDown() const { return m_isUpsideDown; }
    [[nodiscard]] QRectF playerLayerFrame() const { return m_playerLayerFrame; }

    // Where the picture goes in bounds of that size for a clip of that display size.
    [[nodiscard]] static QRectF playerLayerFrame(QSizeF bounds, QSizeF resolution, bool upsideDown);

    // From the application's activity notifications.
    void applicationWillResignActive();
    void applicationDidBecomeActive();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void currentItemChanged();
    void playerItemDidReachEnd();
    void layoutPlayerLayer();

    std::unique_ptr<ClipPlayer> m_player;
    QSizeF m_currentAssetResolution;
    bool m_isUpsideDown = false;
    bool m_isPlayingBeforResignActive = false;
    double m_lastPlayTime = 0;
    bool m_observingActivity = false;
    QRectF m_playerLayerFrame;
    QImage m_frame;
    QTransform m_turn; // the track's display matrix, for frames the player hands over unturned
};
