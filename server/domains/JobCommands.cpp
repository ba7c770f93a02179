/*
 * Lists jobs, shows one with the caller's sign-up, and takes sign-ups. Both sendSignupSms and
 * signup fetch the job with jobRow and pass it to signupRefusal, so a code goes out only for a job
 * the caller could join at that moment, and the same test runs again at sign-up because the job
 * may have closed since. A sign-up writes two tables: its own row, which jobDetail and the
 * duplicate test read back, and then the job's counter.
 */
#include "Domains.h"
#include "JsonValues.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "FieldRules.h"
#include "Paging.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>
#include <QRegularExpression>

// Part-time jobs: the paged list, one job with the caller's own sign-up, the SMS code for
// signing up with another phone, and the sign-up itself. Jobs come from the "jobs" table, the
// years choices from "job_guide_ages"; sign-ups live in "job_signups", issued codes in the
// server's SignupCodes.
namespace {

constexpr qint64 kMaxPageSize = 50;
constexpr int kOpenStatus = 1;
constexpr int kMaxNameUnits = 20; // as the sign-up form's name row takes

const char* const kJobsTable = "jobs";
const char* const kAgesTable = "job_guide_ages";
const char* const kSignupsTable = "job_signups";

bool isPhone(const QString& phone) {
    // Static, so the pattern is compiled once. `$` would also match before a final newline, but
    // the callers pass phones trimmed by text().
    static const QRegularExpression pattern(QStringLiteral("^1[0-9]{10}$"));
    return pattern.match(phone).hasMatch();
}

// A value that is not a JSON string reads as empty, so a job_id sent as a number finds no job.
QString text(const QJsonObject& params, const char* key) {
    const QJsonValue value = params.value(str(key));
    return value.isString() ? value.toString().trimmed() : QString();
}

// The job's row and its index in the table, or -1.
int jobIndex(const QJsonArray& jobs, const QString& jobId) {
    for (int i = 0; i < jobs.size(); ++i) {
        // The test for an empty id matters because a row without a job_id also reads as empty text
        // and would otherwise match.
        if (!jobId.isEmpty() && jobs[i].toObject().value(str("job_id")).toString() == jobId) {
            return i;
        }
    }
    return -1;
}

// No sign-up is told by an empty object, which callers test with isEmpty(); a stored sign-up has
// at least the two fields compared here.
QJsonObject signupOf(const ServerContext& context, qint64 uid, const QString& jobId) {
    for (const QJsonValue& row : context.store.table(str(kSignupsTable))) {
        const QJsonObject signup = row.toObject();
        if (integer(signup.value(str("uid"))) == uid && signup.value(str("job_id")).toString() == jobId) {
            return signup;
        }
    }
    return {};
}

// The job as a list entry: what the rows show, without the server's own bookkeeping.
QJsonObject listEntry(const QJsonObject& job) {
    QJsonObject entry;
    for (const char* key :
         {"job_id", "title", "min_salary", "max_salary", "is_percent", "need_num", "job_addr", "job_describe",
          "job_type", "is_urgent", "status", "employ_num", "job_type_name", "job_time_describe"}) {
        // Inserting an undefined value into a QJsonObject adds no key, so a field the job lacks is
        // left out of the entry. A new job field reaches the list only when it is named above.
        entry.insert(str(key), job.value(str(key)));
    }
    return entry;
}

Envelope jobList(const CommandRequest& request) {
    const qint64 page = integer(request.params.value(str("page")));
    const qint64 limit = integer(request.params.value(str("limit")));
    // Out-of-range paging is refused here, not corrected as in the earnings lists: a limit of 50
    // passes, 51 is an error.
    if (page < 1 || limit < 1 || limit > kMaxPageSize) {
        return Envelope::error(1, str("参数错误"));
    }
    const QJsonArray jobs = request.context.store.table(str(kJobsTable));
    QJsonArray list;
    const PageSpan span = pageSpan(page - 1, limit, jobs.size());
    for (qsizetype i = span.first; i < span.last; ++i) {
        list.append(listEntry(jobs[i].toObject()));
    }
    // The total counts the whole table, jobs of any status included; each entry carries its status
    // for the client to tell them apart.
    return Envelope::ok(QJsonObject{{str("list"), list}, {str("total"), jobs.size()}});
}

Envelope jobDetail(const CommandRequest& request) {
    const QJsonArray jobs = request.context.store.table(str(kJobsTable));
    const int index = jobIndex(jobs, text(request.params, "job_id"));
    if (index < 0) {
        return Envelope::error(1, str("兼职不存在或已下架"));
    }
    // Unlike a list entry, the detail starts from the full stored row, so any field added to the
    // jobs table is sent to the client too.
    QJsonObject detail = jobs[index].toObject();
    const QJsonObject signup = signupOf(request.context, request.uid, detail.value(str("job_id")).toString());
    // These keys are present whether or not the caller signed up: without a sign-up they are
    // false, an empty phone and an empty object.
    detail.insert(str("me_has_signup"), !signup.isEmpty());
    detail.insert(str("my_phone"), signup.value(str("phone")).toString());
    detail.insert(str("me_signup"), signup.isEmpty()
                                        ? QJsonObject()
                                        : QJsonObject{{str("name"), signup.value(str("name"))},
                                                      {str("job_age"), signup.value(str("job_age"))}});
    // The client finds the years text among the choices.
    detail.insert(str("age_title"), QString());
    detail.insert(str("guide_ages"), request.context.store.table(str(kAgesTable)));
    return Envelope::ok(detail);
}

// Why the caller may not sign up for the job now; empty when it may.
QString signupRefusal(const CommandRequest& request, const QJsonObject& job) {
    // Has to come first, since the tests below read the job's fields. jobRow gives an empty object
    // for an id it cannot find.
    if (job.isEmpty()) {
        return str("兼职不存在或已下架");
    }
    if (integer(job.value(str("status"))) != kOpenStatus) {
        return str("该兼职已结单");
    }
    if (!signupOf(request.context, request.uid, job.value(str("job_id")).toString()).isEmpty()) {
        return str("您已报名过该兼职");
    }
    return {};
}

QJsonObject jobRow(const CommandRequest& request) {
    const QJsonArray jobs = request.context.store.table(str(kJobsTable));
    const int index = jobIndex(jobs, text(request.params, "job_id"));
    return index < 0 ? QJsonObject() : jobs[index].toObject();
}

Envelope sendSignupSms(const CommandRequest& request) {
    const QJsonObject job = jobRow(request);
    // Refused before the phone is looked at, so no code is issued for a closed job or one already
    // joined.
    if (const QString refusal = signupRefusal(request, job); !refusal.isEmpty()) {
        return Envelope::error(1, refusal);
    }
    const QString phone = text(request.params, "phone");
    if (!isPhone(phone)) {
        return Envelope::error(1, str("手机号格式不正确"));
    }
    // The code is issued for this user, phone and job together; signup() must hand take() the same
    // three.
    const auto issued = request.context.signupCodes.issue(
        request.uid, phone, job.value(str("job_id")).toString(), Clock::nowSeconds());
    // An empty code means that issue() declined, and its error text is passed on to the client.
    if (issued.code.isEmpty()) {
        return Envelope::error(1, issued.error);
    }
    return Envelope::ok(QJsonObject{{str("code"), issued.code}}, str("验证码已发送"));
}

bool isKnownAge(const ServerContext& context, const QString& jobAge) {
    for (const QJsonValue& row : context.store.table(str(kAgesTable))) {
        // As in jobIndex, an empty choice must not match a row that lacks the field.
        if (!jobAge.isEmpty() && row.toObject().value(str("job_age")).toString() == jobAge) {
            return true;
        }
    }
    return false;
}

// Nothing is stored until every check has passed. The code is tested last, so a refused name or
// years choice never reaches take().
Envelope signup(const CommandRequest& request) {
    const QJsonObject job = jobRow(request);
    if (const QString refusal = signupRefusal(request, job); !refusal.isEmpty()) {
        return Envelope::error(1, refusal);
    }
    const QString name = text(request.params, "name");
    const QString phone = text(request.params, "phone");
    const QString jobAge = text(request.params, "job_age");
    if (name.isEmpty()) {
        return Envelope::error(1, str("请填写姓名"));
    }
    // Beyond length and plain text, the name must show something: characters that survive trimming
    // can still be invisible.
    if (!field_rules::isPlainText(name, kMaxNameUnits) || !field_rules::hasVisibleText(name)) {
        return Envelope::error(1, str("姓名格式不正确"));
    }
    if (!isPhone(phone)) {
        return Envelope::error(1, str("手机号格式不正确"));
    }
    if (!isKnownAge(request.context, jobAge)) {
        return Envelope::error(1, str("请选择从业年限"));
    }
    const QString jobId = job.value(str("job_id")).toString();
    const QString ownPhone = request.context.store.user(request.uid).value(str("phone")).toString();
    // The account's own phone needs no code, and && skips take() for it. phone has passed isPhone
    // and is not empty, so a user with no stored phone always needs a code.
    if (phone != ownPhone &&
        !request.context.signupCodes.take(request.uid, phone, jobId, text(request.params, "code"),
                                          Clock::nowSeconds())) {
        return Envelope::error(1, str("验证码错误"));
    }
    // From here on signupOf finds this row, which is what makes a second sign-up for the job fail.
    QJsonArray signups = request.context.store.table(str(kSignupsTable));
    signups.append(QJsonObject{{str("uid"), request.uid},
                               {str("job_id"), jobId},
                               {str("name"), name},
                               {str("phone"), phone},
                               {str("job_age"), jobAge}});
    request.context.store.setTable(str(kSignupsTable), signups);
    QJsonArray jobs = request.context.store.table(str(kJobsTable));
    // The index is used without a test because jobId comes from a row found at the start of this
    // handler and nothing in between removes jobs. Keep that true when adding steps.
    const int index = jobIndex(jobs, jobId);
    QJsonObject row = jobs[index].toObject();
    // The counter is kept as decimal text, so it is read as a number and written back as text: "4"
    // becomes "5".
    row.insert(str("signup_num"), QString::number(integer(row.value(str("signup_num"))) + 1));
    jobs[index] = row;
    request.context.store.setTable(str(kJobsTable), jobs);
    return Envelope::ok(QJsonValue::Null, str("报名成功"));
}

} // namespace

// jobList is the only handler here that does not use request.uid; the other three look up or store
// the caller's own sign-up.
void registerJobCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.job.list"), jobList);
    commands.add(str("tamrino.job.detail"), jobDetail);
    commands.add(str("tamrino.job.sendSignupSms"), sendSignupSms);
    commands.add(str("tamrino.job.signup"), signup);
}
