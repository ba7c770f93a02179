#pragma once

#include "FlatJsonObject.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

struct RVMessageItem;
struct RVNoticeMessageItem;

// Reads the server's message items (pushed texts and sync list entries) into records. Shared by
// the pushed-message parser and the offline sync so both give a message the same identity.
class RVPushedMessageDecoder {
public:
    // Kinds of item by "code".
    static constexpr qint64 kCodeRefreshNotice = 1;
    static constexpr qint64 kCodeNotice = 2;
    static constexpr qint64 kCodeChatMessage = 5;
    // The server asks for the log files of a time range: "data" {"pull_id","stime","etime"}.
    static constexpr qint64 kCodeLogPull = 7;

    // The JSON object of a text; nullopt when the text is not JSON or not an object.
    [[nodiscard]] static std::optional<QJsonObject> objectFromText(const QString& text);
    // "code" as a number or numeric text; 0 when missing or unreadable.
    [[nodiscard]] static qint64 codeOf(const QJsonObject& item);
    // The object that "content" holds, as an object or as JSON text of one; undefined otherwise.
    [[nodiscard]] static QJsonValue decodedContent(const QJsonObject& item);
    // A copy whose "content" holds the object its JSON text decodes to; the key is removed when
    // it does not decode to an object.
    [[nodiscard]] static QJsonObject withDecodedContent(const QJsonObject& item);

    // A chat message or revoke note (with its note text); null when the item lacks what every
    // stored message needs: a conversation and an identity (a guid or a server message id).
    [[nodiscard]] static std::shared_ptr<RVMessageItem> chatMessage(const QJsonObject& item);
    // The same, with the item's content decoded already (content is that object).
    [[nodiscard]] static std::shared_ptr<RVMessageItem> chatMessage(const QJsonObject& item,
                                                                    const QJsonValue& content);
    // A chat message item whose members, and those of the JSON text its "content" holds, are all
    // plain values (the shape every chat message has), read without building JSON documents;
    // nullopt for any other text, which is read as a document.
    struct ScalarChatItem {
        FlatJsonObject item;
        FlatJsonObject content;
    };
    [[nodiscard]] static std::optional<ScalarChatItem> scalarChatItem(QStringView text);
    // chatMessage() of such an item.
    [[nodiscard]] static std::shared_ptr<RVMessageItem> chatMessage(const ScalarChatItem& chat);

    // The ids of an item for a log line: conversation, server id and client guid, never its content.
    [[nodiscard]] static QString idsOf(const QJsonObject& item);
    [[nodiscard]] static QString idsOf(const FlatJsonObject& item);
    // A notice; null without a message id.
    [[nodiscard]] static std::shared_ptr<RVNoticeMessageItem> notice(const QJsonObject& item);

    // "你撤回了一条消息" for the signed-in user's own revoke, else "对方撤回了一条消息".
    [[nodiscard]] static QString revokeNoteText(qint64 fromId);
    // The identity of a message the server sent without a client guid: derived from its server
    // id, so every delivery of it finds the same stored row.
    [[nodiscard]] static QString guidForServerMessage(qint64 msgid);
};
