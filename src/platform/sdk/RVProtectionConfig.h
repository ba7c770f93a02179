#pragma once

#include <QColor>
#include <QString>

// How the crash-loop guard's repair screen looks and whom it names for help.
struct RVProtectionConfig {
    QColor btnNormalBackgroudColor{255, 23, 75};
    QColor btnHighBackgroudColor{220, 20, 65};
    QString wechatId;
    QString phoneId;
    QString protectionIconName;
};
