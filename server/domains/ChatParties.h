#pragma once

#include <QJsonObject>
#include <QtGlobal>

#include <set>
#include <vector>

class DataStore;

// Who may write to whom in a one-to-one chat, by the data's sellers. A user writes to its
// seller's customer service, to the seller's other users (the seller's customers, as the demo
// users are), to the seller's customers of the contact sync, and back to anyone who wrote to it.
// A conversation is named after its other party: the party's uid is its id on both sides.
namespace chat_parties {

// The customer-service uid of the user's seller; 0 when there is none.
[[nodiscard]] qint64 customerServiceOf(const DataStore& store, qint64 uid);

[[nodiscard]] bool mayWrite(const DataStore& store, qint64 sender, qint64 party);
// Whether the user may write to the party by the seller's data alone (its customer service, its
// users, its customers), whether or not either has written yet: what mayWrite allows before
// anyone wrote. Costs the same however many messages the user holds.
[[nodiscard]] bool isSellersParty(const DataStore& store, qint64 uid, qint64 party);

// The users of the seller other than `except` and the seller's customer service, as rows of
// the contact sync, with their phones: what the other users of a seller know of each other.
[[nodiscard]] std::vector<QJsonObject> fellowUsers(const DataStore& store, qint64 sellerId, qint64 except);

// The parties the user holds a conversation with that the contact sync's other rows do not name
// (`listed`: their uids), as rows of it under the seller's first group: a user who has moved to
// another seller, or a customer of another, is still named for the chat on a device that syncs
// afresh. Not the user's own customer service (its account names it), nor a deleted customer,
// nor a party the data does not know.
[[nodiscard]] std::vector<QJsonObject> otherPartners(const DataStore& store, qint64 uid, qint64 sellerId,
                                                     const std::set<qint64>& listed);

} // namespace chat_parties
