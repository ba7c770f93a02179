#pragma once

#include <QString>

struct RVMessageItem;

// The one-line texts that stand for a message by its kind, from one table.
class RVMessageKindLabels {
public:
    // The conversation list's line: the content of a text or revoke note, a marker such as
    // "[图片]" for the other kinds, "未解析的消息类型" for a kind this client does not know.
    [[nodiscard]] static QString conversationLine(const RVMessageItem& message);
    // The introduction of forwarding, review and quoted replies: as the conversation line, but
    // "“[地图]" with the content for a location, "“[文件]" with the file name for a file, and
    // "[客户端不支持类型]" for an unknown kind. A text gives its raw content here; the chat shows
    // it with faces and mentions resolved.
    [[nodiscard]] static QString introduction(const RVMessageItem& message);
};
