#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class DataStore;

// The server's requests for clients' log files, in the store's "log_pulls" table: each with its
// user, time range (Unix seconds) and the files the client has reported for it.
namespace log_pulls {

// A new request, not yet delivered; its row
// ({"pull_id","uid","stime","etime","delivered":false,"reports":[]}).
QJsonObject create(DataStore& store, qint64 uid, qint64 startTime, qint64 endTime);
// Marks a request as pushed to a client of its user.
void markDelivered(DataStore& store, const QString& pullId);
// The user's requests that no client of the user has been pushed yet, oldest first.
QList<QJsonObject> undelivered(const DataStore& store, qint64 uid);
// The row of a request, empty when there is none.
QJsonObject find(const DataStore& store, const QString& pullId);
// A client keeps a week of daily logs: a pull never needs more files than this.
inline constexpr int kMaxReportsPerPull = 16;
// Adds a file to the user's own request; false when the request is not the user's or unknown,
// or when it has kMaxReportsPerPull files already.
bool addReport(DataStore& store, qint64 uid, const QString& pullId, const QJsonObject& report);
// The text pushed to the client: {"code":7,"data":{"pull_id","stime","etime"}}.
QString pushText(const QJsonObject& pull);

} // namespace log_pulls
