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
// Forced logout; the object, when present, is the text to show. Without one the account was
// signed in on another device, which only the link's other-device report says.
inline const QString RVUserDidExistForReqErrorNotification =
    QStringLiteral("RVUserDidExistForReqErrorNotification");
// The text of a forced logout by the server's forced-logout codes or link state: the server no
// longer takes the session (it ended it, or it was started again without it), and nobody need
// have signed in elsewhere.
inline const QString RVSignInExpiredText = QStringLiteral("登录已过期，请重新登录");
inline const QString RVUserDidUDPExistSuccessNotification =
    QStringLiteral("RVUserDidUDPExistSuccessNotification");
inline const QString RVUserDidUDPExistFailNotification = QStringLiteral("RVUserDidUDPExistFailNotification");
// The object is the new network status number.
inline const QString RVNetworkingReachabilityDidChangeNotification =
    QStringLiteral("RVNetworkingReachabilityDidChangeNotification");
