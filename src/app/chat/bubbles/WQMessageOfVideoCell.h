#pragma once

#include "WQBaseMessageCell.h"
#include "WQMediaPreviewFetcher.h"
#include "WQMediaUploadState.h"

class QLabel;
class RVRoundAnimationView;
class SBPieChartView;
class UIImageView;

// The row of a short video: its poster with a play icon in the middle (no bubble art). While my
// video waits, a white arc turns over the poster; while it uploads, a pie fills (held at 90 %
// until the message is sent); "排队" or "发送中" stands beside the bubble. The poster comes from
// a saved picture, else a frame of the local file at 0.1 s, else the server's poster picture
// (WQMediaPreviewFetcher: one at another address waits for a tap), and keeps its proportions
// (cropped to the bubble).
class WQMessageOfVideoCell : public WQBaseMessageCell {
    Q_OBJECT
public:
    explicit WQMessageOfVideoCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                  const QString& reuseIdentifier = QStringLiteral("WQMessageOfVideoCell"),
                                  QWidget* parent = nullptr);

    void configChateMessageCell(const Message& message, const IndexPath& msgIndexPath, qint64 chatType,
                                bool isEditing) override;
    // Only a sending video moves its pie, which never goes back; the flag is not used.
    void setProgress(double progress, bool animated) override;
    [[nodiscard]] QWidget* messageOfImageCellImageView() override;
    void loadPreviewOnTap() override;
    void prepareForReuse() override;

    void configMessageStatus();

    [[nodiscard]] UIImageView* videoImageView() const { return m_videoImageView; }
    [[nodiscard]] UIImageView* playImageView() const { return m_playImageView; }
    // Null until first needed, and again after they are removed.
    [[nodiscard]] SBPieChartView* indicatorViewIfMade() const { return m_indicatorView; }
    [[nodiscard]] RVRoundAnimationView* roundAnimationViewIfMade() const { return m_roundAnimationView; }
    [[nodiscard]] QLabel* sendStatusLabelIfMade() const { return m_uploadState.labelIfMade(); }
    [[nodiscard]] double progress() const { return m_progress; }

    // The server's poster of a video: "<fileurl>_<w>x<h>.jpg".
    [[nodiscard]] static QString serverPosterURL(const QString& fileurl, int width, int height);
    // The pie stops here until the message is sent.
    static constexpr double kPieCap = 0.9;
    static constexpr double kPosterFrameSeconds = 0.1;

private:
    void loadPoster(int width, int height, bool tapped);
    void showServerPoster(const QUrl& url);
    SBPieChartView* indicatorView();
    RVRoundAnimationView* roundAnimationView();
    void removeIndicator();
    void removeRound();
    void showRound();

    UIImageView* m_videoImageView = nullptr;
    UIImageView* m_playImageView = nullptr;
    SBPieChartView* m_indicatorView = nullptr;
    RVRoundAnimationView* m_roundAnimationView = nullptr;
    WQMediaUploadState m_uploadState;
    double m_progress = 0;
    WQMediaPreviewFetcher::Ticket m_posterTicket = 0;
    QSize m_posterSize;
};
