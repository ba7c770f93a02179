#pragma once

#include <QString>

class QLabel;
class QWidget;
struct RVMessageItem;

// What the media rows (picture, GIF, video, file) share of an outgoing message in flight: the
// small "排队" / "发送中" label beside the bubble, and which upload the send manager runs now.
namespace WQMediaSendState {

enum Status : quint64 { Sent = 0, Failed = 1, Sending = 2, Queued = 3 };

// 40 x 15, system font 10 in #AAAAAA, its left edge 4 inside the bubble's right edge and its
// bottom 3 above the bubble's bottom; a child of the row's content view.
QLabel* makeSendStatusLabel(QWidget* contentView, QWidget* bubble);
// "发送中" for a sending message, "排队" for a queued one, else empty.
[[nodiscard]] QString sendStatusText(quint64 status);
// My message, sending or queued.
[[nodiscard]] bool isInFlight(const RVMessageItem& message);
// The send manager is uploading this message's file now.
[[nodiscard]] bool isUploadingMessage(const RVMessageItem& message);
// The progress the manager reports for the running upload (at most 0.99).
[[nodiscard]] double uploadPercent();

inline constexpr double kUploadedProgress = 0.99;

} // namespace WQMediaSendState
