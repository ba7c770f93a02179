#pragma once

#include <QJsonObject>
#include <QString>

struct ServerContext;

// The account record of a known user, as the user info interface answers it: identity, profile,
// the seller block and the earnings figures. Empty for an unknown user.
QJsonObject accountJson(const ServerContext& context, qint64 uid);
// The record a login reply carries: the same account record with the new session added.
QJsonObject accountJson(const ServerContext& context, qint64 uid, const QString& sessionId);
