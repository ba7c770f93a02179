#pragma once

#include <QString>

// Notification names posted by the link layer; each value is its own name.
inline const QString RVUserDidUDPLoginSuccessNotification =
    QStringLiteral("RVUserDidUDPLoginSuccessNotification");
inline const QString RVIMClientNetworkEnableNotification =
    QStringLiteral("RVIMClientNetworkEnableNotification");
// The link reports its network as unusable.
inline const QString RVIMClientNetworkDisableNotification =
    QStringLiteral("RVIMClientNetworkDisableNotification");
// Forced logout; the object, when present, is the text to show.
inline const QString RVUserDidExistForReqErrorNotification =
    QStringLiteral("RVUserDidExistForReqErrorNotification");
inline const QString RVUserDidUDPExistSuccessNotification =
    QStringLiteral("RVUserDidUDPExistSuccessNotification");
inline const QString RVUserDidUDPExistFailNotification = QStringLiteral("RVUserDidUDPExistFailNotification");
// The object is the new network status number.
inline const QString RVNetworkingReachabilityDidChangeNotification =
    QStringLiteral("RVNetworkingReachabilityDidChangeNotification");
