#pragma once

#include <QString>

struct RVMessageItem;

// Texts made from messages that the store and the chat code share: message guids, the chat
// list's one-line summary and the server's resized-picture addresses.
class RVMessageFormat {
public:
    // MD5 of "uid_chatUser_3_type_milliseconds_seed" as 32 lower-case hex digits. The
    // milliseconds never repeat within the process, so two messages made in one millisecond
    // still get different guids. A null seed is written as "(null)".
    [[nodiscard]] static QString createGuidString(const QString& seed, const QString& msgType,
                                                  qint64 chatUser);

    // The chat list's summary of a message by its kind; null for a text or revoke note
    // without content.
    [[nodiscard]] static QString displayMessageTextContent(const RVMessageItem& message);

    // The server's resized picture of a URL at quality 0, 2 or any other (the small one); GIFs and
    // empty URLs unchanged.
    [[nodiscard]] static QString resizeImageSizeWithImageUrl(const QString& url, int quality);
    // The server's small preview of a GIF.
    [[nodiscard]] static QString resizeGifImageWithUrl(const QString& url);
};
