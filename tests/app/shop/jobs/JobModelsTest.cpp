// The job models read from the server's JSON.
#include "RVFindJobDetailItem.h"
#include "RVFindJobListItem.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that does not parse, or is no object, gives an empty object, so a typing slip in a test
// shows up as missing values and not as an error here.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(JobModels, AListEntryReadsNumbersAndFlagsSentEitherWay) {
    const QList<RVFindJobListItem> items = RVFindJobListItem::listFromJson(QJsonDocument::fromJson(R"([
        {"job_id": 1001, "title": "展会签到接待", "min_salary": 150, "max_salary": "200", "is_percent": "1",
         "need_num": "5", "job_type": "1", "is_urgent": true, "status": 1, "job_addr": "上海·静安区",
         "job_time_describe": "周末 9:00-18:00，"},
        "not a job",
        {"job_id": "1002", "status": "2", "is_percent": false}
    ])")
                                                                               .array());
    // Three entries were sent and the plain string is passed over. The size is asserted because
    // the lines below index the list.
    ASSERT_EQ(items.size(), 2);
    // Ids and pay come out as text even when sent as numbers.
    EXPECT_EQ(items[0].job_id, "1001");
    EXPECT_EQ(items[0].min_salary, "150");
    EXPECT_EQ(items[0].max_salary, "200");
    EXPECT_TRUE(items[0].is_percent);
    EXPECT_EQ(items[0].job_type, RVFindJobListItem::kSalesJobType);
    EXPECT_TRUE(items[0].is_urgent);
    EXPECT_TRUE(items[0].isOpen());
    // The status came as the text "2" and still reads as a closed job.
    EXPECT_FALSE(items[1].isOpen());
    EXPECT_FALSE(items[1].is_percent);
}

TEST(JobModels, PeopleWantedIsTheLeadingWholeNumber) {
    // Leading space and a sign are accepted, and reading stops at the first character that is no
    // digit, so 3.9 gives 3. Text that starts otherwise gives 0, and a number too large is held at
    // the greatest int, 2147483647.
    const std::pair<const char*, int> cases[] = {
        {"5", 5}, {" 12人", 12}, {"+7", 7},  {"-3", -3},
        {"", 0},  {"约10", 0},   {"3.9", 3}, {"99999999999", 2147483647}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(RVFindJobListItem::leadingInteger(QString::fromUtf8(text)), expected) << text;
    }
}

TEST(JobModels, TheYearsTextComesFromTheReplyOrFromTheMatchingChoice) {
    // A fragment of an object, not JSON by itself; each case puts it in at %1 to share the same
    // two choices.
    const char* ages =
        R"("guide_ages": [{"job_age": "1", "age_title": "1年以下"}, {"job_age": "2", "age_title": "1-3年"}])";
    struct Case {
        const char* name;
        QString reply;
        const char* expected;
    };
    // An empty title counts as not sent, so job_age 2 is looked up among the choices. A title that
    // was sent wins over the lookup, and an age without a match gives an empty text. Without a
    // sign-up the server's value is an empty array where an object is expected.
    const Case cases[] = {
        {"derived",
         QStringLiteral(R"({"age_title": "", "me_signup": {"name": "林晓", "job_age": "2"}, %1})").arg(ages),
         "1-3年"},
        {"no match", QStringLiteral(R"({"me_signup": {"job_age": "7"}, %1})").arg(ages), ""},
        {"sent", QStringLiteral(R"({"age_title": "十年", "me_signup": {"job_age": "2"}, %1})").arg(ages),
         "十年"},
        {"no sign-up", QStringLiteral(R"({"me_signup": [], %1})").arg(ages), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RVFindJobDetailItem item = RVFindJobDetailItem::fromJson(json(c.reply.toUtf8().constData()));
        EXPECT_EQ(item.guide_ages.size(), 2);
        EXPECT_EQ(item.age_title(), QString::fromUtf8(c.expected));
    }
    RVFindJobDetailItem item = RVFindJobDetailItem::fromJson(json(
        R"({"me_has_signup": true, "my_phone": "13800000001", "me_signup": {"name": "林晓", "job_age": "1"},
                 "guide_ages": [{"job_age": "1", "age_title": "1年以下"}]})"));
    EXPECT_TRUE(item.me_has_signup);
    EXPECT_EQ(item.my_name, "林晓");
    EXPECT_EQ(item.my_phone, "13800000001");
    // Once found, the title stays although the choices change.
    EXPECT_EQ(item.age_title(), "1年以下");
    item.guide_ages.clear();
    EXPECT_EQ(item.age_title(), "1年以下");
}
