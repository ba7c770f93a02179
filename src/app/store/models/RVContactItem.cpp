/*
 * Keeps a contact's nickname and its two pinyin search keys in step while the contact is edited,
 * decoded from JSON or loaded from its table. Setting a nickname computes the keys from it, while
 * copying from another contact or passing ready keys skips that conversion. Decoding does both: it
 * computes the keys first and then reads the reply's own. Loading a row goes round the setter,
 * because the keys have columns of their own.
 */
#include "RVContactItem.h"

#include "JsonReader.h"
#include "RVPinyin.h"

void RVContactItem::setNickname(const QString& nickname) {
    m_nickname = nickname;
    setUserSearchPinYin();
}

void RVContactItem::takeNicknameFrom(const RVContactItem& other) {
    m_nickname = other.m_nickname;
    mSearchPinYin = other.mSearchPinYin;
    mSearchPinYinHead = other.mSearchPinYinHead;
}

void RVContactItem::setNicknameWithSearchKeys(const QString& nickname, const QString& pinyin,
                                              const QString& head) {
    m_nickname = nickname;
    mSearchPinYin = pinyin;
    mSearchPinYinHead = head;
}

void RVContactItem::setUserSearchPinYin() {
    mSearchPinYin = RVPinyin::fullPinyin(m_nickname);
    mSearchPinYinHead = RVPinyin::initials(m_nickname);
}

std::shared_ptr<RVContactItem> RVContactItem::fromJson(const QVariant& input) {
    const auto object = JsonReader::objectFrom(input);
    if (!object) {
        return nullptr;
    }
    const JsonReader json(*object);
    auto contact = std::make_shared<RVContactItem>();
    // The id may come under either name: customer_uid takes precedence, and fid is read only when
    // has() does not find the first.
    json.read(json.has(QStringLiteral("customer_uid")) ? QStringLiteral("customer_uid")
                                                       : QStringLiteral("fid"),
              contact->contactId);
    json.read(QStringLiteral("cs_id"), contact->groupId);
    QString nickname;
    json.read(QStringLiteral("c_name"), nickname);
    // Must stay ahead of the two search key reads below. The setter overwrites both keys, so
    // calling it after them would throw away the keys that came with the reply.
    contact->setNickname(nickname);
    json.read(QStringLiteral("phone"), contact->phone);
    json.read(QStringLiteral("branchId"), contact->branchId);
    json.read(QStringLiteral("avatarUrl"), contact->avatarUrl);
    json.read(QStringLiteral("mSearchPinYin"), contact->mSearchPinYin);
    json.read(QStringLiteral("mSearchPinYinHead"), contact->mSearchPinYinHead);
    json.read(QStringLiteral("isDelete"), contact->isDelete);
    return contact;
}

const orm::Binding<RVContactItem>& RVContactItem::binding() {
    using T = RVContactItem;
    // Built once, on the first call, and shared from then on. The key is the pair of columns, so
    // contact 7 in groups 1 and 2 takes two rows.
    static const orm::Binding<T> instance(
        {
            orm::field("contactId", &T::contactId),
            orm::field("groupId", &T::groupId),
            orm::Field<T>{{QStringLiteral("nickname"), orm::ColumnType::Text},
                          [](const T& record) { return orm::toSql(record.nickname()); },
                          [](T& record, const orm::SqlValue& value) {
                              // The stored search keys follow in their own columns.
                              orm::fromSql(value, record.m_nickname);
                          }},
            orm::field("phone", &T::phone),
            orm::field("branchId", &T::branchId),
            orm::field("avatarUrl", &T::avatarUrl),
            orm::field("mSearchPinYin", &T::mSearchPinYin),
            orm::field("mSearchPinYinHead", &T::mSearchPinYinHead),
        },
        {QStringLiteral("contactId"), QStringLiteral("groupId")}, {}, QStringLiteral("MUTIPRIMARY"));
    return instance;
}
