#pragma once

#include <QString>

// Notifications of the local store, posted on the main thread. Each value is its own name.

// The signed-in user's database was found damaged, kept aside and replaced by an empty one;
// what it held has to come from the server again. Object: the uid (qint64).
inline const QString RVUserDatabaseDidRecoverNotification =
    QStringLiteral("RVUserDatabaseDidRecoverNotification");
// The common database (the accounts) was found damaged, kept aside and replaced by an empty
// one: nobody is signed in any more.
inline const QString RVCommonDatabaseDidRecoverNotification =
    QStringLiteral("RVCommonDatabaseDidRecoverNotification");
