/*
 * Keeps log requests as rows of one JSON table in the store, without state of its own. A request
 * is created undelivered, its row is turned into push text, and it is then marked delivered; the
 * client's file reports are appended to the same row. Changes work on a copy of the table, which
 * reaches the store only through setTable. Lookups compare pull_id and stop at the first match.
 */
#include "LogPulls.h"

#include "DataStore.h"
#include "JsonValues.h"
#include "ServerText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace log_pulls {

namespace {

const QString kTable = QStringLiteral("log_pulls");
constexpr int kLogPullCode = 7;

} // namespace

QJsonObject create(DataStore& store, qint64 uid, qint64 startTime, qint64 endTime) {
    QJsonArray pulls = store.table(kTable);
    // The id is the row count plus one, so an empty table gives pull_1. Ids stay unique only while
    // rows are never removed.
    const QJsonObject pull{{str("pull_id"), QStringLiteral("pull_%1").arg(pulls.size() + 1)},
                           {str("uid"), uid},
                           {str("stime"), startTime},
                           {str("etime"), endTime},
                           {str("delivered"), false},
                           {str("reports"), QJsonArray()}};
    pulls.append(pull);
    store.setTable(kTable, pulls);
    return pull;
}

QJsonObject find(const DataStore& store, const QString& pullId) {
    for (const QJsonValue& row : store.table(kTable)) {
        if (row.toObject().value(str("pull_id")).toString() == pullId) {
            return row.toObject();
        }
    }
    return {};
}

void markDelivered(DataStore& store, const QString& pullId) {
    QJsonArray pulls = store.table(kTable);
    for (int i = 0; i < pulls.size(); ++i) {
        QJsonObject pull = pulls[i].toObject();
        if (pull.value(str("pull_id")).toString() == pullId) {
            pull.insert(str("delivered"), true);
            // The row was changed as a copy, so it must go back into the array before the table is
            // stored.
            pulls[i] = pull;
            store.setTable(kTable, pulls);
            return;
        }
    }
}

QList<QJsonObject> undelivered(const DataStore& store, qint64 uid) {
    QList<QJsonObject> waiting;
    for (const QJsonValue& row : store.table(kTable)) {
        const QJsonObject pull = row.toObject();
        // The uid goes through integer(), so a row matches whether it holds a number or decimal
        // text.
        if (integer(pull.value(str("uid"))) == uid && !pull.value(str("delivered")).toBool()) {
            waiting.append(pull);
        }
    }
    return waiting;
}

bool addReport(DataStore& store, qint64 uid, const QString& pullId, const QJsonObject& report) {
    QJsonArray pulls = store.table(kTable);
    for (int i = 0; i < pulls.size(); ++i) {
        QJsonObject pull = pulls[i].toObject();
        if (pull.value(str("pull_id")).toString() != pullId) {
            continue;
        }
        // A matching id with another uid ends the search, and nothing is stored.
        if (integer(pull.value(str("uid"))) != uid) {
            return false;
        }
        QJsonArray reports = pull.value(str("reports")).toArray();
        // Checked before appending: with 15 reports held one more is accepted, with 16 it is
        // refused.
        if (reports.size() >= kMaxReportsPerPull) {
            return false;
        }
        reports.append(report);
        pull.insert(str("reports"), reports);
        pulls[i] = pull;
        store.setTable(kTable, pulls);
        return true;
    }
    return false;
}

QString pushText(const QJsonObject& pull) {
    // Leaves out uid, delivered and reports, which stay on the server.
    const QJsonObject push{{str("code"), kLogPullCode},
                           {str("data"), QJsonObject{{str("pull_id"), pull.value(str("pull_id"))},
                                                     {str("stime"), pull.value(str("stime"))},
                                                     {str("etime"), pull.value(str("etime"))}}}};
    return QString::fromUtf8(QJsonDocument(push).toJson(QJsonDocument::Compact));
}

} // namespace log_pulls
