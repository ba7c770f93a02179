/*
 * Looks up the display texts of a message by its kind in one table, for the conversation line and
 * for the introduction. Both functions find the row first, fall back to a fixed text for a kind
 * without one, and use the message's content where the row holds null.
 */
#include "RVMessageKindLabels.h"

#include "RVMessageItem.h"
#include "RVMessageKind.h"

namespace {

struct KindLabel {
    RVMessageKind kind;
    const char* conversationLine; // null: the message's content
    const char* introduction;     // null: the message's content; "%1" takes the subject
    // The message field that replaces "%1" in introduction; null when that text has no place
    // marker.
    QString RVMessageItem::*subject;
};

const KindLabel kLabels[] = {
    {RVMessageKind::Text, nullptr, nullptr, nullptr},
    {RVMessageKind::Picture, "[图片]", "[图片]", nullptr},
    {RVMessageKind::Location, "[地理位置]", "\u201C[地图]%1", &RVMessageItem::content},
    {RVMessageKind::Voice, "[语音]", "[语音]", nullptr},
    {RVMessageKind::File, "[文件]", "\u201C[文件]%1", &RVMessageItem::filename},
    {RVMessageKind::ShortVideo, "[短视频]", "[短视频]", nullptr},
    {RVMessageKind::RevokeNote, nullptr, nullptr, nullptr},
};

// The first matching row, or null for a kind number that is not in the table.
const KindLabel* labelOf(const RVMessageItem& message) {
    for (const KindLabel& label : kLabels) {
        if (message.msgType == label.kind) {
            return &label;
        }
    }
    return nullptr;
}

} // namespace

QString RVMessageKindLabels::conversationLine(const RVMessageItem& message) {
    const KindLabel* label = labelOf(message);
    if (!label) {
        return QStringLiteral("未解析的消息类型");
    }
    return label->conversationLine ? QString::fromUtf8(label->conversationLine) : message.content;
}

QString RVMessageKindLabels::introduction(const RVMessageItem& message) {
    const KindLabel* label = labelOf(message);
    if (!label) {
        return QStringLiteral("[客户端不支持类型]");
    }
    if (!label->introduction) {
        return message.content;
    }
    const QString text = QString::fromUtf8(label->introduction);
    // arg() runs only for rows with a subject, as Qt warns when a text has no marker to replace.
    return label->subject ? text.arg(message.*label->subject) : text;
}
