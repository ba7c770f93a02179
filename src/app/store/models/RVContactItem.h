#pragma once

#include "orm/Binding.h"

#include <QString>
#include <QVariant>

#include <memory>

// A chat partner, keyed by (contactId, groupId) in "ContactListTable". Setting the nickname
// recomputes the two pinyin search keys.
struct RVContactItem {
    qint64 contactId = 0;
    qint64 groupId = 0;
    QString phone;
    int branchId = 0;
    QString avatarUrl;
    QString mSearchPinYin;
    QString mSearchPinYinHead;
    // Reported removed by the server; never stored.
    bool isDelete = false;

    [[nodiscard]] const QString& nickname() const { return m_nickname; }
    void setNickname(const QString& nickname);
    // The other's nickname with the search keys already made for it.
    void takeNicknameFrom(const RVContactItem& other);
    // A nickname whose search keys were made elsewhere (on a worker), or are still to come (empty).
    void setNicknameWithSearchKeys(const QString& nickname, const QString& pinyin, const QString& head);
    void setUserSearchPinYin();

    // Maps one contact of a contact-sync reply; null when the input is not a JSON object.
    [[nodiscard]] static std::shared_ptr<RVContactItem> fromJson(const QVariant& input);
    static const orm::Binding<RVContactItem>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column contactId{QStringLiteral("contactId")};
        static inline const orm::Column groupId{QStringLiteral("groupId")};
        static inline const orm::Column nickname{QStringLiteral("nickname")};
        static inline const orm::Column phone{QStringLiteral("phone")};
        static inline const orm::Column branchId{QStringLiteral("branchId")};
        static inline const orm::Column avatarUrl{QStringLiteral("avatarUrl")};
        static inline const orm::Column mSearchPinYin{QStringLiteral("mSearchPinYin")};
        static inline const orm::Column mSearchPinYinHead{QStringLiteral("mSearchPinYinHead")};
    };

private:
    QString m_nickname;
};
