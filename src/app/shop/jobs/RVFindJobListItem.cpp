/*
 * Reads the job entries of a list reply and parses the number kept in a text field. listFromJson
 * walks the array and hands each object to fromJson, which fills one item; leadingInteger stands
 * apart and works on any string.
 */
#include "RVFindJobListItem.h"

#include "JsonReader.h"

#include <limits>

RVFindJobListItem RVFindJobListItem::fromJson(const QJsonObject& object) {
    const JsonReader json(object);
    RVFindJobListItem item;
    json.read(QStringLiteral("job_id"), item.job_id);
    json.read(QStringLiteral("title"), item.title);
    json.read(QStringLiteral("min_salary"), item.min_salary);
    json.read(QStringLiteral("max_salary"), item.max_salary);
    json.read(QStringLiteral("is_percent"), item.is_percent);
    json.read(QStringLiteral("need_num"), item.need_num);
    json.read(QStringLiteral("job_addr"), item.job_addr);
    json.read(QStringLiteral("job_describe"), item.job_describe);
    json.read(QStringLiteral("job_type"), item.job_type);
    json.read(QStringLiteral("is_urgent"), item.is_urgent);
    json.read(QStringLiteral("status"), item.status);
    json.read(QStringLiteral("employ_num"), item.employ_num);
    json.read(QStringLiteral("job_type_name"), item.job_type_name);
    json.read(QStringLiteral("job_time_describe"), item.job_time_describe);
    return item;
}

QList<RVFindJobListItem> RVFindJobListItem::listFromJson(const QJsonArray& array) {
    QList<RVFindJobListItem> items;
    for (const QJsonValue& value : array) {
        if (value.isObject()) {
            items.append(fromJson(value.toObject()));
        }
    }
    return items;
}

// Parses by hand so that trailing text is tolerated: " 12人" gives 12, "10-20" gives 10, and text
// with no leading digits gives 0.
int RVFindJobListItem::leadingInteger(const QString& text) {
    int index = 0;
    while (index < text.size() && text.at(index).isSpace()) {
        ++index;
    }
    bool negative = false;
    // One sign at most is accepted; in "--5" the second one ends the scan before any digit, and
    // the result is 0.
    if (index < text.size() && (text.at(index) == u'-' || text.at(index) == u'+')) {
        negative = text.at(index) == u'-';
        ++index;
    }
    qint64 value = 0;
    for (; index < text.size() && text.at(index) >= u'0' && text.at(index) <= u'9'; ++index) {
        value = value * 10 + (text.at(index).unicode() - u'0');
        // Capped after each digit, so the 64-bit value cannot overflow however long the text is:
        // "99999999999" gives 2147483647. The negative side stops at -2147483647, which also fits
        // an int.
        if (value > std::numeric_limits<int>::max()) {
            value = std::numeric_limits<int>::max();
        }
    }
    return int(negative ? -value : value);
}
