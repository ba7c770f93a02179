#pragma once

#include "RVMessageKind.h"
#include "orm/Binding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

// One chat message, and the row object of the chat table for time separators, notice rows and
// the voice-recording placeholder. Stored in "MessageTable", keyed by guid.
class FlatJsonObject;

struct RVMessageItem {
    // Identity and routing.
    QString guid; // client message id, 32 lower-case hex digits ("promsgid" on the wire)
    qint64 msgid = 0;
    qint64 recordId = 0;
    qint64 versionId = 0;
    quint64 messageCode = 0;
    qint64 chatId = 0;
    qint64 fromId = 0;
    bool isMyMsg = false;
    qint64 msgTime = 0; // seconds
    // Written as given: the guid is the row key.
    qint64 autoIncrementId = 0;

    // Kind and content.
    quint64 msgType = 0; // an RVMessageKind, or the number of a kind this client does not know
    QString content;
    QVariantMap contentParamer;
    QString filename;
    QString fileurl;
    QString localIdentifier;
    bool isOriginal = false;
    qint64 filesize = 0;
    int width = 0;
    int height = 0;
    double duration = 0;
    double longitude = 0;
    double latitude = 0;
    QString redPacketId;
    QString giftId;
    QString getId;
    QString trafficId;
    QString amount;
    QString subTime;

    // Send, read and voice state.
    quint64 status = 0; // an RVMessageStatus
    bool isRead = false;
    qint64 readTime = 0;
    bool viewed = false;
    qint64 voiceTranslateStatus = 0;
    QString voiceTranslateText;

    // Display-only state, never stored.
    quint64 storedCategoryType = 0;
    quint64 audioStatus = 0;
    QDateTime date;
    bool isSelectedWhenEditing = false;

    // Kept from "/Documents" on when the path lies in a documents folder, so that it survives a
    // move of the home folder; read back under the current home.
    void setFilepath(const QString& path);
    [[nodiscard]] QString filepath() const;
    [[nodiscard]] const QString& storedFilepath() const { return m_filepath; }

    // Whether other is this message: a guid is chosen by its sender's client, so it names one
    // message only within its conversation and sender; another chat's message with the same
    // guid is another message.
    [[nodiscard]] bool isSameMessageAs(const RVMessageItem& other) const {
        return guid == other.guid && chatId == other.chatId && fromId == other.fromId;
    }

    // Received and neither seen (viewed) nor read on any device: what a chat-list row counts.
    [[nodiscard]] bool countsAsUnread() const { return !isMyMsg && !viewed && !isRead; }

    // 0 bubble, 1 time separator, 2 notice row (a revoke note is a notice row).
    [[nodiscard]] quint64 categoryType() const;
    void setCategoryType(quint64 type) { storedCategoryType = type; }
    // Can be ticked in the multi-select edit mode.
    [[nodiscard]] bool isEnableSelected() const;
    // A voice file is on disk and the message has its server URL.
    [[nodiscard]] bool audioLoaded() const;
    // The best picture address already in the image cache (asked through diskCacheHas), else the
    // address the bubble should load; null without a file URL.
    [[nodiscard]] QString sdCacheURL(const std::function<bool(const QString&)>& diskCacheHas) const;

    // Decodes a server message record (a map, JSON text or JSON bytes, "content" an object or
    // JSON text of one); null when the input is not a JSON object. Marks own messages, sets the
    // status to sent and holds the numbers to their ranges (MessageNumberRanges), as a row read
    // from the table is held.
    [[nodiscard]] static std::shared_ptr<RVMessageItem> parserOnlineMessage(const QVariant& input);
    // The same for a message object whose "content" the caller has decoded already: content is
    // that object, or any other value when the message has none.
    [[nodiscard]] static std::shared_ptr<RVMessageItem> parserOnlineMessage(const QJsonObject& message,
                                                                            const QJsonValue& content);
    // The same for a message and its content read straight from their texts.
    [[nodiscard]] static std::shared_ptr<RVMessageItem> parserOnlineMessage(const FlatJsonObject& message,
                                                                            const FlatJsonObject& content);

    static const orm::Binding<RVMessageItem>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column autoIncrementId{QStringLiteral("autoIncrementId")};
        static inline const orm::Column chatId{QStringLiteral("chatId")};
        static inline const orm::Column fromId{QStringLiteral("fromId")};
        static inline const orm::Column versionId{QStringLiteral("versionId")};
        static inline const orm::Column isMyMsg{QStringLiteral("isMyMsg")};
        static inline const orm::Column msgType{QStringLiteral("msgType")};
        static inline const orm::Column voiceTranslateStatus{QStringLiteral("voiceTranslateStatus")};
        static inline const orm::Column voiceTranslateText{QStringLiteral("voiceTranslateText")};
        static inline const orm::Column contentParamer{QStringLiteral("contentParamer")};
        static inline const orm::Column content{QStringLiteral("content")};
        static inline const orm::Column filename{QStringLiteral("filename")};
        static inline const orm::Column fileurl{QStringLiteral("fileurl")};
        static inline const orm::Column filepath{QStringLiteral("filepath")};
        static inline const orm::Column localIdentifier{QStringLiteral("localIdentifier")};
        static inline const orm::Column isOriginal{QStringLiteral("isOriginal")};
        static inline const orm::Column filesize{QStringLiteral("filesize")};
        static inline const orm::Column width{QStringLiteral("width")};
        static inline const orm::Column height{QStringLiteral("height")};
        static inline const orm::Column duration{QStringLiteral("duration")};
        static inline const orm::Column longitude{QStringLiteral("longitude")};
        static inline const orm::Column latitude{QStringLiteral("latitude")};
        static inline const orm::Column redPacketId{QStringLiteral("redPacketId")};
        static inline const orm::Column giftId{QStringLiteral("giftId")};
        static inline const orm::Column getId{QStringLiteral("getId")};
        static inline const orm::Column trafficId{QStringLiteral("trafficId")};
        static inline const orm::Column amount{QStringLiteral("amount")};
        static inline const orm::Column subTime{QStringLiteral("subTime")};
        static inline const orm::Column status{QStringLiteral("status")};
        static inline const orm::Column isRead{QStringLiteral("isRead")};
        static inline const orm::Column readTime{QStringLiteral("readTime")};
        static inline const orm::Column viewed{QStringLiteral("viewed")};
        static inline const orm::Column recordId{QStringLiteral("recordId")};
        static inline const orm::Column msgid{QStringLiteral("msgid")};
        static inline const orm::Column messageCode{QStringLiteral("messageCode")};
        static inline const orm::Column msgTime{QStringLiteral("msgTime")};
        static inline const orm::Column guid{QStringLiteral("guid")};
    };

private:
    QString m_filepath;
};
