#pragma once

#include <QString>

// Posted (object none) after every message the sender got through; the chat list reloads.
inline const QString RVMessageCenterDidSendMessageCallback =
    QStringLiteral("RVMessageCenterDidSendMessageCallback");
