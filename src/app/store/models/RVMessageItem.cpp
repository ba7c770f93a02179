#include "RVMessageItem.h"

#include "DocumentsRelativePath.h"
#include "FlatJsonObject.h"
#include "JsonReader.h"
#include "MessageNumberRanges.h"
#include "RVMessageFormat.h"
#include "RVSignedInUser.h"

#include <QFileInfo>

void RVMessageItem::setFilepath(const QString& path) {
    m_filepath = DocumentsRelativePath::store(path);
}

QString RVMessageItem::filepath() const {
    return DocumentsRelativePath::resolve(m_filepath);
}

quint64 RVMessageItem::categoryType() const {
    if (storedCategoryType != 0) {
        return storedCategoryType;
    }
    return msgType == RVMessageKind::RevokeNote ? 2 : 0;
}

bool RVMessageItem::isEnableSelected() const {
    return msgType == RVMessageKind::Text || msgType == RVMessageKind::Picture ||
           msgType == RVMessageKind::Location || msgType == RVMessageKind::Voice ||
           msgType == RVMessageKind::ShortVideo;
}

bool RVMessageItem::audioLoaded() const {
    const QString path = filepath();
    return !path.isEmpty() && QFileInfo::exists(path) && !fileurl.isEmpty();
}

QString RVMessageItem::sdCacheURL(const std::function<bool(const QString&)>& diskCacheHas) const {
    if (fileurl.isEmpty()) {
        return {};
    }
    for (const int quality : {0, 2, 1}) {
        const QString candidate = RVMessageFormat::resizeImageSizeWithImageUrl(fileurl, quality);
        if (diskCacheHas && diskCacheHas(candidate)) {
            return candidate;
        }
    }
    if (fileurl.toLower().endsWith(QLatin1String(".gif"))) {
        return RVMessageFormat::resizeGifImageWithUrl(fileurl);
    }
    return RVMessageFormat::resizeImageSizeWithImageUrl(fileurl, 1);
}

std::shared_ptr<RVMessageItem> RVMessageItem::parserOnlineMessage(const QVariant& input) {
    const auto object = JsonReader::messageObjectFrom(input);
    if (!object) {
        return nullptr;
    }
    return parserOnlineMessage(*object, object->value(QLatin1String("content")));
}

namespace {

// The fields of a server message, from a QJsonObject or a FlatJsonObject alike: both answer
// value() with the same QJsonValue for the same text.
template <class Object>
std::shared_ptr<RVMessageItem> messageFrom(const Object& message, const Object* content) {
    const auto read = [](const Object& object, const char* key, auto& out) {
        JsonReader::assign(object.value(QLatin1StringView(key)), out);
    };
    auto item = std::make_shared<RVMessageItem>();
    read(message, "gid", item->chatId);
    read(message, "guid", item->fromId);
    read(message, "promsgid", item->guid);
    read(message, "msgid", item->msgid);
    read(message, "code", item->messageCode);
    read(message, "time", item->msgTime);
    read(message, "read_state", item->isRead);
    read(message, "read_time", item->readTime);
    read(message, "state", item->viewed);
    read(message, "version", item->versionId);

    // The content members are looked up in the content object itself, not along "content.x"
    // paths from the message: the same fields at a third of the look-ups.
    if (content) {
        item->contentParamer = content->toVariantMap();
        read(*content, "type", item->msgType);
        read(*content, "content", item->content);
        read(*content, "filename", item->filename);
        read(*content, "url", item->fileurl);
        read(*content, "size", item->filesize);
        read(*content, "width", item->width);
        read(*content, "height", item->height);
        read(*content, "duration", item->duration);
        read(*content, "longitude", item->longitude);
        read(*content, "latitude", item->latitude);
        read(*content, "hb_id", item->redPacketId);
        read(*content, "get_id", item->getId);
        read(*content, "gift_id", item->giftId);
        read(*content, "coupon_id", item->trafficId);
        read(*content, "coupon_amount", item->amount);
        read(*content, "expire_time", item->subTime);
    }

    MessageNumberRanges::bound(*item);

    const qint64 uid = RVSignedInUser::uid();
    item->isMyMsg = uid != 0 && item->fromId == uid;
    item->status = stored(RVMessageStatus::Sent);
    return item;
}

} // namespace

std::shared_ptr<RVMessageItem> RVMessageItem::parserOnlineMessage(const QJsonObject& message,
                                                                  const QJsonValue& content) {
    const QJsonObject contentObject = content.toObject();
    return messageFrom(message, content.isObject() ? &contentObject : nullptr);
}

std::shared_ptr<RVMessageItem> RVMessageItem::parserOnlineMessage(const FlatJsonObject& message,
                                                                  const FlatJsonObject& content) {
    return messageFrom(message, &content);
}

const orm::Binding<RVMessageItem>& RVMessageItem::binding() {
    using T = RVMessageItem;
    static const orm::Binding<T> instance(
        {
            orm::field("autoIncrementId", &T::autoIncrementId),
            orm::field("chatId", &T::chatId),
            orm::field("fromId", &T::fromId),
            orm::field("versionId", &T::versionId),
            orm::field("isMyMsg", &T::isMyMsg),
            orm::field("msgType", &T::msgType),
            orm::field("voiceTranslateStatus", &T::voiceTranslateStatus),
            orm::field("voiceTranslateText", &T::voiceTranslateText),
            orm::field("contentParamer", &T::contentParamer),
            orm::field("content", &T::content),
            orm::field("filename", &T::filename),
            orm::field("fileurl", &T::fileurl),
            orm::Field<T>{{QStringLiteral("filepath"), orm::ColumnType::Text},
                          [](const T& record) { return orm::toSql(record.storedFilepath()); },
                          [](T& record, const orm::SqlValue& value) {
                              QString path;
                              orm::fromSql(value, path);
                              record.setFilepath(path);
                          }},
            orm::field("localIdentifier", &T::localIdentifier),
            orm::field("isOriginal", &T::isOriginal),
            orm::field("filesize", &T::filesize),
            orm::field("width", &T::width),
            orm::field("height", &T::height),
            orm::field("duration", &T::duration),
            orm::field("longitude", &T::longitude),
            orm::field("latitude", &T::latitude),
            orm::field("redPacketId", &T::redPacketId),
            orm::field("giftId", &T::giftId),
            orm::field("getId", &T::getId),
            orm::field("trafficId", &T::trafficId),
            orm::field("amount", &T::amount),
            orm::field("subTime", &T::subTime),
            orm::field("status", &T::status),
            orm::field("isRead", &T::isRead),
            orm::field("readTime", &T::readTime),
            orm::field("viewed", &T::viewed),
            orm::field("recordId", &T::recordId),
            orm::field("msgid", &T::msgid),
            orm::field("messageCode", &T::messageCode),
            orm::field("msgTime", &T::msgTime),
            orm::field("guid", &T::guid),
        },
        {QStringLiteral("guid")},
        // No index on guid alone (the key's own unique index answers every look-up by guid) nor
        // on chatId alone (the page index starts with it): each index is written by every send.
        {
            {QStringLiteral("_multiIndex"),
             {QStringLiteral("status"), QStringLiteral("msgid"), QStringLiteral("msgTime"),
              QStringLiteral("autoIncrementId")}},
            // Answers a conversation's page (status, msgid, msgTime descending) without sorting
            // the whole conversation.
            {QStringLiteral("_chatPageIndex"),
             {QStringLiteral("chatId"), QStringLiteral("status"), QStringLiteral("msgid"),
              QStringLiteral("msgTime")}},
            // A conversation's unviewed messages when it opens, without reading every row of a
            // long history. Partial: what is sent or read is never written to it.
            {QStringLiteral("_chatUnviewedIndex"),
             {QStringLiteral("chatId")},
             QStringLiteral("\"viewed\" = 0")},
            // A conversation's received messages without a receipt when it is reported read,
            // which it is at every send and every leave. Partial: own messages and what is read
            // are never written to it.
            {QStringLiteral("_chatUnreadIndex"),
             {QStringLiteral("chatId"), QStringLiteral("msgid")},
             QStringLiteral("\"isRead\" = 0 AND \"isMyMsg\" = 0")},
        },
        {},
        // A row stored before its numbers were bounded when decoded reads as it would decode now.
        [](T& record) { MessageNumberRanges::bound(record); });
    return instance;
}
