#pragma once

#include <QString>

// Posted by the login screens once the account is stored; the application delegate then
// rebuilds the root. Each value is its own name.
inline const QString RVUserDidLoginSuccessNotification = QStringLiteral("RVUserDidLoginSuccessNotification");
