/*
 * Converts an emoji's file path between its stored and its usable form, and binds the record to
 * its table. The path member always goes through the setter and getter, except in the binding,
 * which moves the stored form as it is.
 */
#include "WQEmoji.h"

#include "DocumentsRelativePath.h"

void WQEmoji::setEmojiPath(const QString& path) {
    m_emojiPath = DocumentsRelativePath::store(path);
}

QString WQEmoji::emojiPath() const {
    return DocumentsRelativePath::resolve(m_emojiPath);
}

const orm::Binding<WQEmoji>& WQEmoji::binding() {
    using T = WQEmoji;
    // emojiPath has a hand-written field because its member is private and must reach the row
    // unresolved. Going through emojiPath() would write a path tied to the current home.
    static const orm::Binding<T> instance(
        {
            orm::field("emojiName", &T::emojiName),
            orm::field("type", &T::type),
            orm::field("groupID", &T::groupID),
            orm::field("emojiID", &T::emojiID),
            orm::Field<T>{
                {QStringLiteral("emojiPath"), orm::ColumnType::Text},
                [](const T& record) { return orm::toSql(record.m_emojiPath); },
                [](T& record, const orm::SqlValue& value) { orm::fromSql(value, record.m_emojiPath); }},
            orm::field("emojiURL", &T::emojiURL),
            orm::field("emojiGifURL", &T::emojiGifURL),
            orm::field("emojiMD5", &T::emojiMD5),
            orm::field("emojiSize", &T::emojiSize),
            orm::field("emojiW", &T::emojiW),
            orm::field("emojiH", &T::emojiH),
            orm::field("useCount", &T::useCount),
            orm::field("addTime", &T::addTime),
        },
        {QStringLiteral("emojiName")});
    return instance;
}
