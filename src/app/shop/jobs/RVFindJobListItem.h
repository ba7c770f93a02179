#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A part-time job as an entry of a list (the jobs tab's pages and the home reply's job section).
struct RVFindJobListItem {
    QString job_id;
    QString title;
    QString min_salary;
    QString max_salary;
    bool is_percent = false;
    QString need_num;
    QString job_addr;
    QString job_describe;
    int job_type = 0;
    bool is_urgent = false;
    int status = 0;
    QString employ_num;
    QString job_type_name;
    QString job_time_describe;

    static constexpr int kSalesJobType = 1;
    static constexpr int kOpenStatus = 1;

    [[nodiscard]] static RVFindJobListItem fromJson(const QJsonObject& object);
    // The objects of the array; entries that are not objects are skipped.
    [[nodiscard]] static QList<RVFindJobListItem> listFromJson(const QJsonArray& array);

    [[nodiscard]] bool isOpen() const { return status == kOpenStatus; }
    // "限%d人" reads need_num as an integer: its leading digits after blanks and a sign, else 0.
    [[nodiscard]] static int leadingInteger(const QString& text);
};
