#include "ChatParties.h"
#include "Domains.h"
#include "JsonValues.h"
#include "ServerText.h"

#include "CommandRegistry.h"
#include "Paging.h"
#include "ServerContext.h"

#include <QJsonArray>

#include <algorithm>
#include <set>

namespace {

// The seller a request speaks for: its seller_id, else the signed-in user's.
qint64 sellerOf(const CommandRequest& request) {
    const qint64 given = integer(request.params.value(str("seller_id")));
    return given != 0 ? given : integer(request.context.store.user(request.uid).value(str("seller_id")));
}

int positive(const QJsonValue& value, int fallback) {
    const qint64 number = integer(value);
    return number > 0 ? int(std::min<qint64>(number, 1000)) : fallback;
}

Envelope customerGroups(const CommandRequest& request) {
    const qint64 seller = sellerOf(request);
    std::vector<QJsonObject> groups;
    for (const QJsonValue& row : request.context.store.table(str("customer_groups"))) {
        if (integer(row[str("seller_id")]) == seller) {
            groups.push_back(row.toObject());
        }
    }
    std::sort(groups.begin(), groups.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return integer(a[str("sort")]) > integer(b[str("sort")]);
    });
    const int rowCount = positive(request.params.value(str("rowCount")), 500);
    const qint64 page = std::max<qint64>(1, integer(request.params.value(str("current"))));
    QJsonArray list;
    const PageSpan span = pageSpan(page - 1, rowCount, qsizetype(groups.size()));
    for (qsizetype i = span.first; i < span.last; ++i) {
        list.append(groups[size_t(i)]);
    }
    return Envelope::ok(QJsonObject{{str("list"), list}});
}

// The seller's customers changed after "time" (all living ones for "0"), oldest change first,
// with the seller's other users among them (they are its customers too, and may be written to)
// and whoever else the user holds a chat with, one page of rowCount from the page index "current"
// (0-based); "time" in the reply is the stamp to send next time.
Envelope customerSellers(const CommandRequest& request) {
    const qint64 seller = sellerOf(request);
    const qint64 since = integer(request.params.value(str("time")));
    std::vector<QJsonObject> changed;
    std::set<qint64> listed; // the seller's own, deleted ones too
    qint64 stamp = 0;
    for (const QJsonValue& row : request.context.store.table(str("customers"))) {
        if (integer(row[str("seller_id")]) != seller) {
            continue;
        }
        listed.insert(integer(row[str("customer_uid")]));
        const qint64 updated = integer(row[str("updated")]);
        stamp = std::max(stamp, updated);
        const bool deleted = integer(row[str("isDelete")]) != 0;
        if (updated > since && !(since == 0 && deleted)) {
            changed.push_back(row.toObject());
        }
    }
    for (const QJsonObject& fellow : chat_parties::fellowUsers(request.context.store, seller, request.uid)) {
        listed.insert(integer(fellow[str("customer_uid")]));
        if (integer(fellow[str("updated")]) > since) {
            changed.push_back(fellow);
        }
    }
    for (const QJsonObject& partner :
         chat_parties::otherPartners(request.context.store, request.uid, seller, listed)) {
        if (integer(partner[str("updated")]) > since) {
            changed.push_back(partner);
        }
    }
    std::stable_sort(changed.begin(), changed.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return std::pair(integer(a[str("updated")]), integer(a[str("customer_uid")])) <
               std::pair(integer(b[str("updated")]), integer(b[str("customer_uid")]));
    });
    const int rowCount = positive(request.params.value(str("rowCount")), 50);
    const qint64 page = std::max<qint64>(0, integer(request.params.value(str("current"))));
    QJsonArray list;
    const PageSpan span = pageSpan(page, rowCount, qsizetype(changed.size()));
    for (qsizetype i = span.first; i < span.last; ++i) {
        list.append(changed[size_t(i)]);
    }
    return Envelope::ok(
        QJsonObject{{str("time"), QString::number(std::max(stamp, since))}, {str("list"), list}});
}

} // namespace

void registerContactCommands(CommandRegistry& commands) {
    commands.add(str("customer.getSellerCustomerGroupList"), customerGroups);
    commands.add(str("customer.getCustomerSellerList"), customerSellers);
}
