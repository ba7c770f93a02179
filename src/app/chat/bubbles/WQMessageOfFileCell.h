#pragma once

#include "WQBaseMessageCell.h"
#include "WQMediaPreviewFetcher.h"
#include "WQMediaUploadState.h"

class QLabel;
class UIImageView;
class WQUploadProgressView;

// The row of a file: a 200-point card with the type icon (a thumbnail for a picture file), the
// name, the size and a state text (my file: sent, failed, sending, queued; someone else's:
// downloaded or not). While my file is on its way, a thin bar runs along the card's bottom and
// "发送中" or "排队" stands at its lower right corner.
class WQMessageOfFileCell : public WQBaseMessageCell {
    Q_OBJECT
public:
    explicit WQMessageOfFileCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 const QString& reuseIdentifier = QStringLiteral("WQMessageOfFileCell"),
                                 QWidget* parent = nullptr);

    void configChateMessageCell(const Message& message, const IndexPath& msgIndexPath, qint64 chatType,
                                bool isEditing) override;
    // Within one bar's life the shown progress only grows.
    void setProgress(double progress, bool animated) override;
    [[nodiscard]] QWidget* messageOfImageCellImageView() override;
    // A picture file's thumbnail that waits for a tap is fetched.
    void loadPreviewOnTap() override;
    void prepareForReuse() override;

    void configMessageStatus();

    [[nodiscard]] UIImageView* typeImageView() const { return m_typeImageView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* sizeLabel() const { return m_sizeLabel; }
    [[nodiscard]] QLabel* statusLabel() const { return m_statusLabel; }
    // Null unless my file is in flight.
    [[nodiscard]] WQUploadProgressView* uploadProgressViewIfMade() const { return m_uploadProgressView; }
    [[nodiscard]] QLabel* sendStatusLabelIfMade() const { return m_uploadState.labelIfMade(); }
    // How far above the bubble's centre the icon sits (3 while waiting to upload, else 0).
    [[nodiscard]] int iconLift() const { return m_iconLift; }

    static constexpr int kBubbleWidth = 200;

private:
    void configIcon(quint32 fileType);
    // A picture file's reduced copy, as the picture row loads it (WQMediaPreviewFetcher).
    void loadThumbnail(bool tapped);
    void showThumbnail(const QUrl& url);
    void layoutIcon(int lift);
    void layoutBubble();
    WQUploadProgressView* uploadProgressView();
    void removeProgressView();

    UIImageView* m_typeImageView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    WQUploadProgressView* m_uploadProgressView = nullptr;
    WQMediaUploadState m_uploadState;
    int m_iconLift = 0;
    WQMediaPreviewFetcher::Ticket m_thumbnailTicket = 0;
    bool m_thumbnailShown = false;
};
