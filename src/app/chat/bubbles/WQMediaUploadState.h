#pragma once

#include <functional>

class QLabel;
class QWidget;
struct RVMessageItem;

// The upload state a media row (picture, GIF, video, file) shows while its outgoing message is
// in flight: the progress of its file, or the wait for its turn, and the "排队" / "发送中" label
// beside the bubble. The row keeps its own progress views; this keeps the label.
class WQMediaUploadState {
public:
    WQMediaUploadState(QWidget* contentView, QWidget* bubble);

    // A file already uploaded reports kUploadedProgress and the running upload the send manager's
    // percent, both through setProgress (not animated); a file still waiting for its turn calls
    // waiting. Then the label is made if needed and shows the message's state.
    void show(const RVMessageItem& message, const std::function<void(double progress)>& setProgress,
              const std::function<void()>& waiting);
    // For a message no longer in flight.
    void removeLabel();
    // Null until the first show, and again after removeLabel.
    [[nodiscard]] QLabel* labelIfMade() const { return m_label; }

private:
    QWidget* m_contentView;
    QWidget* m_bubble;
    QLabel* m_label = nullptr;
};
