#pragma once

#include <QJsonObject>
#include <QString>

struct ServerContext;

// The account record a login reply carries: the user info interface's answer for the user
// with the new session added, or the bare profile when no such interface is registered.
QJsonObject accountJson(ServerContext& context, qint64 uid, const QString& sessionId);
