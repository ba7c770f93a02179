#pragma once

#include <QJsonObject>
#include <QString>

// A member the user brought in, with what the member ordered.
struct RVMinePromoteListItem {
    QString spread_id;
    QString member_id;
    int total_order = 0;
    QString total_amount;   // decimal text
    QString amount_invalid; // decimal text
    QString nickname;
    QString headimg;

    [[nodiscard]] static RVMinePromoteListItem fromJson(const QJsonObject& object);
};
