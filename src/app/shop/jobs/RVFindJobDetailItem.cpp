/*
 * Turns the job detail reply into a value object and works out the years text of the user's
 * sign-up. fromJson fills the text fields through a table of keys and members, then reads the
 * flags and numbers, then the list of choices. age_title() later draws on three of those results:
 * the reply's own text, job_age and guide_ages.
 */
#include "RVFindJobDetailItem.h"

#include "JsonReader.h"

#include <QJsonArray>

RVFindJobDetailItem RVFindJobDetailItem::fromJson(const QJsonObject& object) {
    const JsonReader json(object);
    RVFindJobDetailItem item;
    // Pairs each key with a pointer to the QString member it fills, so one loop reads them all; a
    // further text field needs a row here and a member in the class. The dotted keys reach into
    // the nested "me_signup" object.
    const struct {
        const char* key;
        QString RVFindJobDetailItem::*member;
    } texts[] = {
        {"job_id", &RVFindJobDetailItem::job_id},
        {"title", &RVFindJobDetailItem::title},
        {"min_salary", &RVFindJobDetailItem::min_salary},
        {"max_salary", &RVFindJobDetailItem::max_salary},
        {"need_num", &RVFindJobDetailItem::need_num},
        {"job_addr", &RVFindJobDetailItem::job_addr},
        {"job_describe", &RVFindJobDetailItem::job_describe},
        {"signup_num", &RVFindJobDetailItem::signup_num},
        {"employ_num", &RVFindJobDetailItem::employ_num},
        {"operate_uid", &RVFindJobDetailItem::operate_uid},
        {"end_time", &RVFindJobDetailItem::end_time},
        {"create_time", &RVFindJobDetailItem::create_time},
        {"job_type_name", &RVFindJobDetailItem::job_type_name},
        {"job_time_describe", &RVFindJobDetailItem::job_time_describe},
        {"my_phone", &RVFindJobDetailItem::my_phone},
        {"me_signup.name", &RVFindJobDetailItem::my_name},
        {"me_signup.job_age", &RVFindJobDetailItem::job_age},
    };
    for (const auto& text : texts) {
        json.read(QLatin1String(text.key), item.*text.member);
    }
    json.read(QStringLiteral("is_percent"), item.is_percent);
    json.read(QStringLiteral("job_type"), item.job_type);
    json.read(QStringLiteral("is_urgent"), item.is_urgent);
    json.read(QStringLiteral("status"), item.status);
    json.read(QStringLiteral("me_has_signup"), item.me_has_signup);
    json.read(QStringLiteral("age_title"), item.m_age_title);
    for (const QJsonValue& value : json.value(QStringLiteral("guide_ages")).toArray()) {
        // An entry that is not an object is dropped, so it cannot turn into a blank choice.
        if (!value.isObject()) {
            continue;
        }
        const JsonReader choice(value.toObject());
        RVFindJobDetailAgeInfoItem age;
        choice.read(QStringLiteral("job_age"), age.job_age);
        choice.read(QStringLiteral("age_title"), age.age_title);
        item.guide_ages.append(age);
    }
    return item;
}

QString RVFindJobDetailItem::age_title() {
    // A text already set wins over the search, so a later change of job_age has no effect until
    // setAge_title() replaces or clears it.
    if (!m_age_title.isEmpty()) {
        return m_age_title;
    }
    // With job_age "2" and choices "1" and "2", the second choice's title is stored and returned.
    // Without a match the member stays empty, and the next call searches again.
    for (const RVFindJobDetailAgeInfoItem& age : guide_ages) {
        if (age.job_age == job_age) {
            m_age_title = age.age_title;
            break;
        }
    }
    return m_age_title;
}
