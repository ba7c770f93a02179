/*
 * Answers the signed-in user's paged lists of orders, promoted members and money movements, and
 * handles binding a collection account and withdrawing. The lists share one path: rowsOf picks the
 * caller's rows from a table, pageOf cuts the page, and the count covers all the picked rows. The
 * two changes go through updateEarnings, which rewrites the caller's row. A withdrawal needs a
 * collection account bound first, and it adds a row to the same table that incomeExpend lists.
 */
#include "Domains.h"
#include "JsonValues.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "DecimalText.h"
#include "FieldRules.h"
#include "Paging.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>

namespace {

constexpr qint64 kMinimumWithdrawalCents = 100;
constexpr qint64 kMaximumPageSize = 100;
constexpr int kAlipayCollectionType = 2;
constexpr int kMaxCollectionFieldUnits = 20; // the name and account fields take 20 characters

const QString kEarnings = QStringLiteral("earnings");
const QString kOrders = QStringLiteral("orders");
const QString kSpread = QStringLiteral("member_spread");
const QString kIncomeExpend = QStringLiteral("income_expend");

// Text that toCents cannot read counts as 0, so a row with an unreadable balance has nothing to
// withdraw and the request still gets a proper answer.
qint64 cents(const QJsonValue& value) {
    return DecimalText::toCents(value.toString()).value_or(0);
}

// The page of rows that "page" (from 1) and "limit" name; rows past the end give an empty page.
QJsonArray pageOf(const QJsonArray& rows, const QJsonObject& params) {
    // Values out of range are corrected, not refused: page 0 is read as 1, limit 0 as 1 and limit
    // 500 as 100.
    const qint64 page = std::max<qint64>(1, integer(params[str("page")]));
    const qint64 limit = std::clamp<qint64>(integer(params[str("limit")]), 1, kMaximumPageSize);
    QJsonArray slice;
    // The page is passed counted from 0. The loop indexes rows without a test of its own, so it
    // relies on the span staying within rows.size().
    const PageSpan span = pageSpan(page - 1, limit, rows.size());
    for (qsizetype i = span.first; i < span.last; ++i) {
        QJsonObject row = rows[i].toObject();
        // The uid serves to select rows and is not sent. row is a copy, so the stored table keeps
        // it.
        row.remove(str("uid"));
        slice.append(row);
    }
    return slice;
}

// Table order is kept, so what is stored first is listed first. keep is a further test beside the
// uid; left out, every row of the user is picked.
QJsonArray rowsOf(const ServerContext& context, const QString& table, qint64 uid,
                  const std::function<bool(const QJsonObject&)>& keep = {}) {
    QJsonArray rows;
    for (const QJsonValue& value : context.store.table(table)) {
        const QJsonObject row = value.toObject();
        // The test for an empty keep comes first because calling an empty std::function throws.
        if (integer(row[str("uid")]) == uid && (!keep || keep(row))) {
            rows.append(row);
        }
    }
    return rows;
}

// The tabs of my income: 0 every order, 1 paid out, 2 not paid out yet, 3 lapsed.
bool orderInState(const QJsonObject& order, qint64 state) {
    const qint64 status = integer(order[str("status")]);
    switch (state) {
    case 1:
        return status == 5;
    case 2:
        return status >= 1 && status <= 3;
    case 3:
        return status == 4;
    // Tab 0 lands here, and so does any state without a case above. An order with status 2 shows
    // under tabs 0 and 2, one with status 0 only under tab 0.
    default:
        return true;
    }
}

// An empty member_id lists the orders of every member; otherwise it must equal, as text, the id
// inside the order's member_info.
Envelope orders(const CommandRequest& request) {
    const qint64 state = integer(request.params[str("state")]);
    const QString member = request.params[str("member_id")].toString();
    const QJsonArray rows = rowsOf(request.context, kOrders, request.uid, [&](const QJsonObject& order) {
        return orderInState(order, state) &&
               (member.isEmpty() ||
                order[str("member_info")].toObject()[str("member_id")].toString() == member);
    });
    // The count is taken before paging: with 45 matching orders and a limit of 20, page 3 carries
    // 5 rows and the count is still 45.
    return Envelope::ok(
        QJsonObject{{str("list"), pageOf(rows, request.params)}, {str("count"), rows.size()}});
}

// The tabs of my promotion: 0 every member, 1 those who ordered, 2 those who did not.
Envelope memberSpread(const CommandRequest& request) {
    const qint64 state = integer(request.params[str("state")]);
    // Unlike the order tabs, a state other than 0, 1 or 2 matches no member and gives an empty
    // list.
    const QJsonArray rows = rowsOf(request.context, kSpread, request.uid, [&](const QJsonObject& member) {
        const bool ordered = integer(member[str("total_order")]) > 0;
        return state == 0 || (state == 1 && ordered) || (state == 2 && !ordered);
    });
    return Envelope::ok(
        QJsonObject{{str("list"), pageOf(rows, request.params)}, {str("count"), rows.size()}});
}

// The list goes out under "rows" here, where the other two lists use "list".
Envelope incomeExpend(const CommandRequest& request) {
    const QJsonArray rows = rowsOf(request.context, kIncomeExpend, request.uid);
    return Envelope::ok(
        QJsonObject{{str("rows"), pageOf(rows, request.params)}, {str("count"), rows.size()}});
}

// Changes the caller's row of the earnings table (made on first use); false when there is none.
bool updateEarnings(ServerContext& context, qint64 uid, const std::function<void(QJsonObject&)>& change) {
    QJsonArray rows = context.store.table(kEarnings);
    for (int i = 0; i < rows.size(); ++i) {
        QJsonObject row = rows[i].toObject();
        if (integer(row[str("uid")]) == uid) {
            // row is a copy, so the change takes effect only once it is put back into rows and the
            // table is stored.
            change(row);
            rows[i] = row;
            context.store.setTable(kEarnings, rows);
            return true;
        }
    }
    // A first row is made only for a uid the store knows. Otherwise change is not run and nothing
    // is stored.
    if (context.store.user(uid).isEmpty()) {
        return false;
    }
    // change gets a row that holds just the uid here, so it must not count on other fields being
    // there.
    QJsonObject row{{str("uid"), uid}};
    change(row);
    rows.append(row);
    context.store.setTable(kEarnings, rows);
    return true;
}

Envelope setCollectionAccount(const CommandRequest& request) {
    // Trimmed before the checks, so a name of spaces counts as missing and outer spaces do not use
    // up the 20 units.
    const QString name = request.params[str("real_name")].toString().trimmed();
    const QString account = request.params[str("collection_account")].toString().trimmed();
    if (name.isEmpty() || account.isEmpty()) {
        return Envelope::error(1, QStringLiteral("请填写姓名和支付宝账号"));
    }
    // As much as the screen's two fields take, on one line each.
    if (!field_rules::isPlainText(name, kMaxCollectionFieldUnits) ||
        !field_rules::isPlainText(account, kMaxCollectionFieldUnits)) {
        return Envelope::error(1, QStringLiteral("姓名或支付宝账号格式不正确"));
    }
    if (integer(request.params[str("type")]) != kAlipayCollectionType) {
        return Envelope::error(1, QStringLiteral("不支持的收款方式"));
    }
    const bool stored = updateEarnings(request.context, request.uid, [&](QJsonObject& row) {
        // withdraw() refuses while this field is 0, so it has to be stored together with the name
        // and the account. An account bound earlier is overwritten.
        row.insert(str("collection_type"), kAlipayCollectionType);
        row.insert(str("real_name"), name);
        row.insert(str("collection_account"), account);
    });
    return stored ? Envelope::ok(QJsonValue::Null, QStringLiteral("设置成功"))
                  : Envelope::error(1, QStringLiteral("用户不存在"));
}

// The amount is decimal text with at most two decimals, at least 1 yuan and at most the
// balance; the balance goes down by it and the movement is listed first.
Envelope withdraw(const CommandRequest& request) {
    // The comparisons and the subtraction below work on whole cents, which avoids the rounding of
    // floating point: "1.5" is 150.
    const auto amount = DecimalText::toCents(request.params[str("amount")].toString());
    if (!amount) {
        return Envelope::error(1, QStringLiteral("提现金额格式不正确"));
    }
    if (*amount < kMinimumWithdrawalCents) {
        return Envelope::error(1, QStringLiteral("最低提现金额1元"));
    }
    QJsonObject earnings;
    for (const QJsonValue& row : rowsOf(request.context, kEarnings, request.uid)) {
        earnings = row.toObject();
    }
    if (integer(earnings[str("collection_type")]) == 0) {
        return Envelope::error(1, QStringLiteral("请先绑定收款账户"));
    }
    const qint64 balance = cents(earnings[str("amount")]);
    // This keeps the balance from going below zero: with 1250 cents, a withdrawal of 1250 passes
    // and leaves 0, while 1251 is refused.
    if (*amount > balance) {
        return Envelope::error(1, QStringLiteral("提现金额超过可提现余额"));
    }
    // Worked out once, so the stored balance, the movement and the answer all show the same
    // figure.
    const QString after = DecimalText::fromCents(balance - *amount);
    updateEarnings(request.context, request.uid, [&](QJsonObject& row) {
        row.insert(str("amount"), after);
        // A running total, read from the row being changed: 300 cents before and a withdrawal of
        // 250 give 550.
        row.insert(str("amount_withdraw"),
                   DecimalText::fromCents(cents(row[str("amount_withdraw")]) + *amount));
    });
    QJsonArray movements = request.context.store.table(kIncomeExpend);
    // Ids run across the movements of all users, one above the highest: 3 and 7 give 8, and an
    // empty table gives 1.
    qint64 nextId = 1;
    for (const QJsonValue& row : movements) {
        nextId = std::max(nextId, integer(row[str("income_id")]) + 1);
    }
    // "money" is the sum moved and "amount" the balance after it. Without the uid, rowsOf would
    // not find the row for incomeExpend.
    movements.prepend(QJsonObject{{str("uid"), request.uid},
                                  {str("income_id"), QString::number(nextId)},
                                  {str("type"), 2},
                                  {str("op_type"), 2},
                                  {str("title"), QStringLiteral("提现")},
                                  {str("money"), DecimalText::fromCents(*amount)},
                                  {str("amount"), after},
                                  {str("remark"), QStringLiteral("提现至支付宝，审核中")},
                                  {str("add_time"), QString::number(Clock::nowMs() / 1000)}});
    request.context.store.setTable(kIncomeExpend, movements);
    return Envelope::ok(QJsonObject{{str("amount"), after}}, QStringLiteral("提现申请已提交"));
}

} // namespace

// Each of these handlers selects or changes rows by request.uid, so they are added without the
// false that lets the login commands answer before sign-in.
void registerEarningsCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.member.user.orders"), orders);
    commands.add(str("tamrino.member.user.memberSpread"), memberSpread);
    commands.add(str("tamrino.member.user.incomeExpend"), incomeExpend);
    commands.add(str("tamrino.Member.user.setUserWithdrawal"), withdraw);
    commands.add(str("tamrino.Member.user.setUserCollectionAccount"), setCollectionAccount);
}
