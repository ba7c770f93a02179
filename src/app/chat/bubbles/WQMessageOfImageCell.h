#pragma once

#include "WQBaseMessageCell.h"
#include "WQMediaPreviewFetcher.h"
#include "WQMediaUploadState.h"

#include <QPointer>

#include <memory>

class QLabel;
class RVSafeTimer;
class UIActivityIndicatorView;
class UIImageView;

// The row of a still picture: the picture fills the bubble (no bubble art), with a spinner while
// it loads and "点击加载" when that failed. While my picture is queued or sent, a dark shadow
// covers it from the top and shrinks as the upload goes on, the percent in its middle climbs one
// step every 16 ms toward the last reported value, and "排队" or "发送中" stands beside the bubble.
class WQMessageOfImageCell : public WQBaseMessageCell {
    Q_OBJECT
public:
    explicit WQMessageOfImageCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                  const QString& reuseIdentifier = QStringLiteral("WQMessageOfImageCell"),
                                  QWidget* parent = nullptr);
    ~WQMessageOfImageCell() override;

    void configChateMessageCell(const Message& message, const IndexPath& msgIndexPath, qint64 chatType,
                                bool isEditing) override;
    // 0...1 from the send manager; the shown percent never goes back, and never passes 100.
    void setProgress(double progress, bool animated) override;
    [[nodiscard]] QWidget* messageOfImageCellImageView() override;
    // A picture that waits for a tap, or that failed, is fetched as "点击加载" does.
    void loadPreviewOnTap() override;
    void prepareForReuse() override;

    // Shows or removes the upload shadow, percent and state label by the send state.
    void configMessageStatus();
    // Finds the picture: the display cache first, else the network (tapped: from any address).
    virtual void loadImageViewContent(bool tapped);
    // One step of the percent climb (the timer's action).
    void updateShadowViewHeightContraint();
    void didTapLoadFailLabel();

    [[nodiscard]] UIImageView* msgImageView() const { return m_msgImageView; }
    // Null until first needed, and again after they are removed.
    [[nodiscard]] QLabel* progressLabelIfMade() const { return m_progressLabel; }
    [[nodiscard]] QWidget* progressShadowViewIfMade() const { return m_progressShadowView; }
    [[nodiscard]] QLabel* sendStatusLabelIfMade() const { return m_uploadState.labelIfMade(); }
    [[nodiscard]] QLabel* loadFailLabelIfMade() const { return m_loadFailLabel; }
    [[nodiscard]] UIActivityIndicatorView* loadIndicatorViewIfMade() const { return m_loadIndicatorView; }
    [[nodiscard]] int currentPercentCount() const { return m_currentPercentCount; }
    [[nodiscard]] int setToPercentCount() const { return m_setToPercentCount; }
    [[nodiscard]] bool isShadowAnimating() const { return m_shadowAnimationTimer != nullptr; }
    // The shadow's share of the picture's height for a percent: 0 from 100 % on.
    [[nodiscard]] static float shadowFactor(int percentCount);

    static constexpr double kShadowStepSeconds = 0.016;

protected:
    // For the GIF row, which shows its picture in an animated view.
    WQMessageOfImageCell(UIImageView* pictureView, UITableViewCellStyle style, const QString& reuseIdentifier,
                         QWidget* parent);

    // The bubble's content width; the bubble is 10 wider.
    [[nodiscard]] virtual int pictureWidth() const;
    void startLoadIndicator();
    void stopLoadIndicator();
    // Ends a network load: stops the spinner, and shows "点击加载" when nothing came. A load the
    // person tapped for says why it failed (over the chat, and on "点击加载" to a screen reader).
    void finishNetworkLoad(bool loaded, const QString& why = {});
    // Brings the picture at the address into the image cache (WQMediaPreviewFetcher) and hands
    // its file to show, which ends with finishNetworkLoad; one that waits for a tap, or that
    // could not be brought, shows "点击加载" at once. A later call drops this one's answer.
    void loadNetworkPicture(const QUrl& url, qint64 statedSize, bool tapped,
                            std::function<void(const QString& path)> show);
    // Drops the answer of a network picture on its way.
    void cancelNetworkPicture();
    void hideEvent(QHideEvent* event) override;

private:
    void commonInit();
    QLabel* progressLabel();
    QWidget* progressShadowView();
    QLabel* loadFailLabel();
    UIActivityIndicatorView* loadIndicatorView();
    void showPercent(int percent);
    void layoutShadow(int percent);
    void removeUploadElements();
    void dropShadowTimer();

    UIImageView* m_msgImageView = nullptr;
    QLabel* m_progressLabel = nullptr;
    QWidget* m_progressShadowView = nullptr;
    UIActivityIndicatorView* m_loadIndicatorView = nullptr;
    WQMediaUploadState m_uploadState;
    QLabel* m_loadFailLabel = nullptr;
    WQMediaPreviewFetcher::Ticket m_pictureTicket = 0;
    bool m_pictureTapped = false; // the network load under way was asked for by a tap
    int m_currentPercentCount = 0;
    int m_setToPercentCount = 0;
    std::unique_ptr<RVSafeTimer> m_shadowAnimationTimer;
};
