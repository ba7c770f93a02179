#pragma once

#include <QJsonObject>
#include <QString>

// One movement of the balance: money in (type 1) or out (type 2).
struct RVInOutListItem {
    QString income_id;
    qint64 type = 0;
    qint64 op_type = 0; // 1 income, 2 withdrawal (remark in red), 11 refund (remark in grey)
    QString title;
    QString money;  // decimal text
    QString amount; // the balance after it, decimal text
    QString remark;
    QString add_time; // Unix seconds

    [[nodiscard]] static RVInOutListItem fromJson(const QJsonObject& object);
};
