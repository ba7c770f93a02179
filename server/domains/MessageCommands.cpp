#include "Domains.h"

#include "ChatParties.h"
#include "CommandRegistry.h"
#include "DataStore.h"
#include "LinkHub.h"
#include "ServerContext.h"
#include "ServerDatabase.h"
#include "ServerText.h"

#include "Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

// The message centre's interfaces over each user's stored pushes (chat messages, code 5, and
// notices, code 2, with per-user versions): the offline sync by version, arrive reports, read
// receipts, the message record of a conversation and the recall of an own message.

namespace {

constexpr int kSyncPageSize = 20;
constexpr int kRecordPageLimit = 100;

QString compact(const QJsonValue& value) {
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// A number sent as JSON number or decimal text; nullopt when it is neither.
std::optional<qint64> integerOf(const QJsonValue& value) {
    if (value.isDouble()) {
        return value.toInteger();
    }
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

qint64 integerOr(const QJsonValue& value, qint64 fallback) {
    return integerOf(value).value_or(fallback);
}

Envelope parameterError() {
    return Envelope::error(1, str("参数错误"));
}

// The paging token names the last version a page delivered.
QString repullToken(qint64 version) {
    return QStringLiteral("v%1").arg(version);
}

std::optional<qint64> versionOfToken(const QString& token) {
    if (!token.startsWith(QLatin1Char('v'))) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 version = token.mid(1).toLongLong(&ok);
    return ok && version >= 0 ? std::optional<qint64>(version) : std::nullopt;
}

// The first `limit` pieces of a comma-separated list, trimmed; the text past them is not read.
QStringList firstListed(QStringView text, qsizetype limit) {
    QStringList pieces;
    for (const QStringView piece : text.tokenize(QLatin1Char(','))) {
        if (pieces.size() == limit) {
            break;
        }
        pieces.append(piece.trimmed().toString());
    }
    return pieces;
}

std::vector<qint64> codesOf(const QString& text) {
    std::vector<qint64> codes;
    for (const QString& piece : firstListed(text, kSyncCodeLimit)) {
        bool ok = false;
        const qint64 code = piece.toLongLong(&ok);
        if (ok) {
            codes.push_back(code);
        }
    }
    return codes;
}

// Takes the user's "clear" request for the next sync.
bool takeClearFlag(DataStore& store, qint64 uid) {
    QJsonArray rows = store.table(kSyncClearTable);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).toObject().value(str("uid")).toInteger() == uid) {
            rows.removeAt(i);
            store.setTable(kSyncClearTable, rows);
            return true;
        }
    }
    return false;
}

Envelope syncPage(const CommandRequest& request) {
    const QString repull = request.params.value(str("repull")).toString();
    std::optional<qint64> start =
        repull.isEmpty() ? integerOf(request.params.value(str("max_ver"))) : versionOfToken(repull);
    if (!start || *start < 0) {
        return parameterError();
    }
    // A clear replaces the client's store wholesale, so it starts from the first version. A
    // position past every version given out to the user comes from a store filled by a server
    // whose data is gone: it holds what this one never had, and would wait for versions that
    // went out again below it.
    const bool beyond = repull.isEmpty() && *start > request.context.store.lastVersion(request.uid);
    const bool clear = (repull.isEmpty() && takeClearFlag(request.context.store, request.uid)) || beyond;
    if (clear) {
        start = 0;
    }
    const std::vector<qint64> codes = codesOf(request.params.value(str("code")).toString());
    // One more than a page tells whether the page is the last.
    const std::vector<QJsonObject> items =
        request.context.store.pushStore().afterVersion(request.uid, *start, codes, kSyncPageSize + 1);
    const bool end = items.size() <= size_t(kSyncPageSize);
    QJsonArray list;
    for (size_t i = 0; i < items.size() && i < size_t(kSyncPageSize); ++i) {
        list.append(items[i]);
    }
    QJsonObject data{
        {str("list"), list}, {str("end"), end ? str("1") : str("0")}, {str("clear"), clear ? 1 : 0}};
    if (!end) {
        data.insert(str("repull"), repullToken(integerOr(list.last().toObject().value(str("version")), 0)));
    }
    return Envelope::ok(data);
}

struct ArriveReport {
    qint64 srcid = 0;
    qint64 code = 0;
    qint64 maxMsgid = 0;
};

std::optional<ArriveReport> arriveReportOf(const QJsonObject& object) {
    const auto srcid = integerOf(object.value(str("srcid")));
    const auto code = integerOf(object.value(str("code")));
    const auto maxMsgid = integerOf(object.value(str("max_msgid")));
    if (!srcid || !code || !maxMsgid || (*code != 2 && *code != 5) || *maxMsgid < 0) {
        return std::nullopt;
    }
    return ArriveReport{*srcid, *code, *maxMsgid};
}

// Takes the reports that name the user's own conversations, those it holds messages in and the
// chats its seller opens to it (others, whatever their number, leave nothing behind): records how
// far each has arrived, and its chat messages up to that id count as seen from then on. Each
// conversation is found by key, so a report costs the same whatever the user holds.
void takeArrives(ServerContext& context, qint64 uid, const std::vector<ArriveReport>& reports) {
    using Conversation = std::pair<qint64, qint64>; // code, id
    std::map<Conversation, qint64> upTo;
    for (const ArriveReport& report : reports) {
        qint64& max = upTo[{report.code, report.srcid}];
        max = std::max(max, report.maxMsgid);
    }
    ServerDatabase::Change change(context.store.database());
    PushStore& pushes = context.store.pushStore();
    std::set<Conversation> held;
    for (const auto& [conversation, maxMsgid] : upTo) {
        const auto [code, group] = conversation;
        if (!pushes.holdsGroup(uid, code, group)) {
            continue;
        }
        held.insert(conversation);
        for (PushStore::Stored& stored : pushes.notArrived(uid, code, group, maxMsgid)) {
            stored.push.insert(str("state"), 1);
            pushes.replace(stored);
        }
    }
    for (const ArriveReport& report : reports) {
        if (held.contains({report.code, report.srcid}) ||
            (report.code == 5 && chat_parties::isSellersParty(context.store, uid, report.srcid))) {
            context.arrives.record(uid, report.code, report.srcid, report.maxMsgid);
        }
    }
}

Envelope arrive(const CommandRequest& request) {
    const auto report = arriveReportOf(request.params);
    if (!report) {
        return parameterError();
    }
    takeArrives(request.context, request.uid, {*report});
    return Envelope::ok();
}

Envelope arriveBatch(const CommandRequest& request) {
    const QJsonDocument document =
        QJsonDocument::fromJson(request.params.value(str("msgs")).toString().toUtf8());
    if (!document.isArray()) {
        return parameterError();
    }
    // A client reports one line per conversation it has not yet heard taken; what is past the
    // bound stays with it, and comes in its next batch.
    const QJsonArray entries = document.array();
    std::vector<ArriveReport> reports;
    for (qsizetype i = 0; i < entries.size() && i < kArriveBatchLimit; ++i) {
        if (const auto report = arriveReportOf(entries.at(i).toObject())) {
            reports.push_back(*report);
        }
    }
    // Every report read is answered, kept or not: one for a conversation the server does not hold
    // (made up, or forgotten by a server that lost its data) is not asked again and again.
    takeArrives(request.context, request.uid, reports);
    QJsonArray accepted;
    for (const ArriveReport& report : reports) {
        accepted.append(QJsonObject{{str("max_msgid"), QString::number(report.maxMsgid)},
                                    {str("code"), QString::number(report.code)},
                                    {str("srcid"), QString::number(report.srcid)}});
    }
    return Envelope::ok(accepted);
}

Envelope markRead(const CommandRequest& request) {
    std::vector<qint64> ids;
    QJsonArray taken;
    for (const QString& piece : firstListed(request.params.value(str("msgid")).toString(), kReadListLimit)) {
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        if (!ok || id <= 0) {
            return parameterError();
        }
        ids.push_back(id);
        taken.append(QString::number(id));
    }
    const qint64 now = Clock::nowMs() / 1000;
    ServerDatabase::Change change(request.context.store.database());
    PushStore& pushes = request.context.store.pushStore();
    const auto markRead = [&pushes, now](PushStore::Stored& stored) {
        stored.push.insert(str("read_state"), 1);
        stored.push.insert(str("read_time"), now);
        pushes.replace(stored);
    };
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const qint64 msgid : ids) {
        for (PushStore::Stored& received : pushes.chatCopies(msgid, 0, request.uid)) {
            // Only what the reader received is read by them: their own sent copy is the other
            // side's to mark.
            const qint64 sender = integerOr(received.push.value(str("guid")), 0);
            if (sender == request.uid) {
                continue;
            }
            markRead(received);
            // A pro_msg_id is only unique per sender, so a sender's copy is found by its sender and
            // msgid too: another user who reused the id must not make someone else's message read.
            if (sender <= 0) {
                continue;
            }
            for (PushStore::Stored& sent : pushes.chatCopies(msgid, sender, sender)) {
                markRead(sent);
            }
        }
    }
    return Envelope::ok(taken);
}

Envelope recordPage(const CommandRequest& request) {
    const auto srcid = integerOf(request.params.value(str("srcid")));
    const qint64 anchor = integerOr(request.params.value(str("msgid")), 0);
    const qint64 num =
        std::clamp<qint64>(integerOr(request.params.value(str("num")), 15), 0, kRecordPageLimit);
    const qint64 code = integerOr(request.params.value(str("code")), 5);
    if (!srcid) {
        return parameterError();
    }
    QJsonArray page; // oldest first
    for (const QJsonObject& push :
         request.context.store.pushStore().beforeMsgid(request.uid, code, *srcid, anchor, num)) {
        page.append(push);
    }
    return Envelope::ok(page);
}

// Only the sender may recall a message. Every stored copy becomes a revoke note with a new
// version (so offline peers get it by sync) and online peers get the revoke pushed.
Envelope recall(const CommandRequest& request) {
    const auto msgid = integerOf(request.params.value(str("msgid")));
    if (!msgid || *msgid <= 0) {
        return parameterError();
    }
    PushStore& pushes = request.context.store.pushStore();
    const std::vector<PushStore::Stored> sent = pushes.chatCopies(*msgid, request.uid);
    if (sent.empty()) {
        return Envelope::error(1, str("消息不存在或无权撤回"));
    }
    const QString guid = sent.front().push.value(str("promsgid")).toString();
    const QString note = compact(QJsonObject{{str("type"), 120}});
    std::vector<std::pair<qint64, QJsonValue>> copies; // owner, the owner's conversation id
    ServerDatabase::Change change(request.context.store.database());
    // Only the copies of this message: another sender may have used the same pro_msg_id.
    for (PushStore::Stored copy : sent) {
        if (copy.push.value(str("promsgid")).toString() != guid) {
            continue;
        }
        copy.push.insert(str("content"), note);
        copy.push.insert(str("version"), request.context.store.nextVersion(copy.owner));
        pushes.replace(copy);
        copies.emplace_back(copy.owner, copy.push.value(str("gid")));
    }
    for (const auto& [owner, gid] : copies) {
        if (owner == request.uid || !request.context.link) {
            continue;
        }
        const QJsonObject revoke{{str("code"), 1},        {str("gid"), gid},      {str("guid"), request.uid},
                                 {str("promsgid"), guid}, {str("msgid"), *msgid}, {str("content"), note}};
        request.context.link->pushWhenKept(owner, compact(revoke));
    }
    return Envelope::ok();
}

} // namespace

void registerMessageCommands(CommandRegistry& commands) {
    commands.add(str("msg.member.msg.sync"), syncPage);
    commands.add(str("msg.member.msg.arriveBatch"), arriveBatch);
    commands.add(str("msg.member.msg.arrive"), arrive);
    commands.add(str("msg.member.msg.read"), markRead);
    commands.add(str("msg.member.msg.record"), recordPage);
    commands.add(str("msg.member.msg.recall"), recall);
}
