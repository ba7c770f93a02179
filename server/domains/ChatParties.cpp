/*
 * Derives chat partners from the store's users, sellers and customers tables, plus the messages in
 * its push store. A user's seller_id is the link: it leads to the service contact, to fellow users
 * and to customers. isSellersParty decides from the tables, and mayWrite adds the right to answer
 * someone who wrote. fellowUsers and otherPartners turn such parties into contact rows; the caller
 * passes the uids it has already listed to the second, so that nobody appears twice.
 */
#include "ChatParties.h"
#include "JsonValues.h"
#include "ServerText.h"

#include "DataStore.h"

#include <QJsonArray>

#include <optional>

namespace chat_parties {

namespace {

qint64 sellerIdOf(const DataStore& store, qint64 uid) {
    return integer(store.user(uid).value(str("seller_id")));
}

qint64 serviceOfSeller(const DataStore& store, qint64 sellerId) {
    for (const QJsonValue& row : store.table(str("sellers"))) {
        if (integer(row[str("seller_id")]) == sellerId) {
            return integer(row[str("customer_service_uid")]);
        }
    }
    return 0;
}

bool isCustomerOf(const DataStore& store, qint64 sellerId, qint64 party) {
    for (const QJsonValue& row : store.table(str("customers"))) {
        // The first row with this uid decides: if it belongs to another seller or is deleted,
        // later rows for the same uid are not looked at.
        if (integer(row[str("customer_uid")]) == party) {
            return integer(row[str("seller_id")]) == sellerId && integer(row[str("isDelete")]) == 0;
        }
    }
    return false;
}

// The sender holds a message that the party sent in their conversation.
bool wroteTo(const DataStore& store, qint64 sender, qint64 party) {
    return store.pushStore().holdsMessageFrom(sender, party);
}

// The group the seller lists first: where its users appear among its customers.
qint64 firstGroupOf(const DataStore& store, qint64 sellerId) {
    qint64 group = 0;
    qint64 bestSort = 0;
    for (const QJsonValue& row : store.table(str("customer_groups"))) {
        const qint64 sort = integer(row[str("sort")]);
        // The group == 0 test lets the first row in whatever its sort, even a negative one. Ties
        // keep the earlier row: sorts of 5, 9 and 9 give the second group. Without a match the
        // result is 0.
        if (integer(row[str("seller_id")]) == sellerId && (group == 0 || sort > bestSort)) {
            group = integer(row[str("sg_id")]);
            bestSort = sort;
        }
    }
    return group;
}

// A user as a row of the contact sync. Stamped as the fixtures' customers are: a change of it is
// seen by a full sync.
QJsonObject contactRowOf(const QJsonObject& user, qint64 sellerId, qint64 group) {
    const qint64 uid = integer(user[str("uid")]);
    // The uid fills both id fields, because a conversation is named by the other party's uid. With
    // updated at 1, the row passes a sync whose since is 0 and is left out once since is 1 or
    // more.
    return QJsonObject{{str("customer_uid"), uid},
                       {str("cs_id"), uid},
                       {str("c_name"), user[str("nickname")].toString()},
                       {str("avatarUrl"), user[str("avatar")].toString()},
                       {str("phone"), user[str("phone")].toString()},
                       {str("branchId"), group},
                       {str("seller_id"), sellerId},
                       {str("updated"), 1},
                       {str("isDelete"), 0}};
}

} // namespace

qint64 customerServiceOf(const DataStore& store, qint64 uid) {
    return serviceOfSeller(store, sellerIdOf(store, uid));
}

bool isSellersParty(const DataStore& store, qint64 uid, qint64 party) {
    if (party <= 0 || party == uid) {
        return false;
    }
    const qint64 sellerId = sellerIdOf(store, uid);
    // The zero test must come first: without it, two users who both have no seller would compare
    // equal and count as users of the same one.
    return sellerId != 0 && (party == serviceOfSeller(store, sellerId) ||
                             isCustomerOf(store, sellerId, party) || sellerIdOf(store, party) == sellerId);
}

bool mayWrite(const DataStore& store, qint64 sender, qint64 party) {
    // Repeated here although isSellersParty tests the same, because its false would otherwise lead
    // on to the message lookup.
    if (party <= 0 || party == sender) {
        return false;
    }
    return isSellersParty(store, sender, party) || wroteTo(store, sender, party);
}

std::vector<QJsonObject> fellowUsers(const DataStore& store, qint64 sellerId, qint64 except) {
    std::vector<QJsonObject> rows;
    const qint64 service = serviceOfSeller(store, sellerId);
    const qint64 group = firstGroupOf(store, sellerId);
    for (const QJsonValue& row : store.table(str("users"))) {
        const qint64 uid = integer(row[str("uid")]);
        // The service contact is skipped even though its user row may carry the same seller_id.
        if (integer(row[str("seller_id")]) != sellerId || uid == except || uid == service) {
            continue;
        }
        rows.push_back(contactRowOf(row.toObject(), sellerId, group));
    }
    return rows;
}

std::vector<QJsonObject> otherPartners(const DataStore& store, qint64 uid, qint64 sellerId,
                                       const std::set<qint64>& listed) {
    std::vector<QJsonObject> rows;
    // Taken from the user's own seller, which can differ from the sellerId the rows are built for.
    const qint64 ownService = customerServiceOf(store, uid);
    const qint64 group = firstGroupOf(store, sellerId);
    std::optional<QJsonArray> customers; // read once, when a party is no user
    for (const qint64 party : store.pushStore().conversations(uid)) {
        if (party <= 0 || party == uid || party == ownService || listed.contains(party)) {
            continue;
        }
        // A user row wins over a customer row for the same uid, so the name and phone come from
        // the users table when the party is there.
        if (const QJsonObject user = store.user(party); !user.isEmpty()) {
            rows.push_back(contactRowOf(user, sellerId, group));
            continue;
        }
        if (!customers) {
            customers = store.table(str("customers"));
        }
        for (const QJsonValue& row : *customers) {
            // Unlike isCustomerOf, this passes over deleted rows and goes on to a living one,
            // whichever seller it belongs to.
            if (integer(row[str("customer_uid")]) == party && integer(row[str("isDelete")]) == 0) {
                // The copy keeps the customer's other fields; those set below place it under this
                // seller's group and give it the same stamp as the user rows.
                QJsonObject partner = row.toObject();
                partner.insert(str("cs_id"), party);
                partner.insert(str("branchId"), group);
                partner.insert(str("seller_id"), sellerId);
                partner.insert(str("updated"), 1);
                rows.push_back(partner);
                break;
            }
        }
    }
    return rows;
}

} // namespace chat_parties
