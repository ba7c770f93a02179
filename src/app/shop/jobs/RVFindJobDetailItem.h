#pragma once

#include "RVFindJobDetailAgeInfoItem.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The reply of "tamrino.job.detail": the job, the user's own earlier sign-up and the years
// choices of the form.
class RVFindJobDetailItem {
public:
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
    QString signup_num;
    QString employ_num;
    QString operate_uid;
    QString end_time;
    QString create_time;
    QString job_type_name;
    QString job_time_describe;
    QString my_phone;
    QString my_name; // "me_signup" -> "name"
    bool me_has_signup = false;
    QString job_age; // "me_signup" -> "job_age"
    QList<RVFindJobDetailAgeInfoItem> guide_ages;

    [[nodiscard]] static RVFindJobDetailItem fromJson(const QJsonObject& object);

    // The years text of the user's sign-up: the reply's own "age_title", else the title of the
    // first choice whose job_age is the sign-up's (kept once found), else empty.
    [[nodiscard]] QString age_title();
    void setAge_title(const QString& title) { m_age_title = title; }

private:
    QString m_age_title;
};
