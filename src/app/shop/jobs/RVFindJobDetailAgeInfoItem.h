#pragma once

#include <QString>

// One years-of-experience choice of a job's sign-up form.
struct RVFindJobDetailAgeInfoItem {
    QString job_age;   // the value sent back as "job_age"
    QString age_title; // the text shown in the choice list and in the years row
};
