/*
 * Answers POST /api, either as a file upload or as a signed command, chosen by the query. A
 * command's form becomes one JSON object, which answerCommand() checks for signature, then
 * session, before the registry's handler runs; its envelope is sent at once or after a set delay.
 * An upload goes through answerUpload() instead, with its own session check and an allowance
 * opened and closed around the write. The route handlers hold the context and server by reference,
 * so both must outlive the routes.
 */
#include "ApiRoutes.h"
#include "ServerText.h"

#include "HttpServer.h"
#include "MultipartForm.h"
#include "OriginCheck.h"
#include "Paths.h"
#include "ServerContext.h"
#include "ServerDatabase.h"
#include "StoredFiles.h"
#include "UrlEncodedForm.h"

#include "AppConfig.h"
#include "Clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

namespace {

using Method = HttpRequest::Method;

constexpr int kForcedLogoutCode = 10002;
constexpr int kBadSignatureCode = 40001;

// Zeros are dropped so that runs can be compared by length; the last digit stays, so "000" becomes
// "0".
QString withoutLeadingZeros(QString digits) {
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
        digits.remove(0, 1);
    }
    return digits;
}

// Splits a key into runs of digits and of other characters; digit runs order by value.
bool keyLess(const QString& left, const QString& right) {
    qsizetype i = 0;
    qsizetype j = 0;
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            const qsizetype iStart = i;
            const qsizetype jStart = j;
            while (i < left.size() && isDigit(left[i])) {
                ++i;
            }
            while (j < right.size() && isDigit(right[j])) {
                ++j;
            }
            const QString a = withoutLeadingZeros(left.mid(iStart, i - iStart));
            const QString b = withoutLeadingZeros(right.mid(jStart, j - jStart));
            if (a != b) {
                // With the zeros gone a longer run is a larger number, so no conversion is needed
                // that could overflow: "a2" sorts before "a10" because 2 has one digit and 10 has
                // two.
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            }
            continue;
        }
        if (left[i] != right[j]) {
            return left[i].unicode() < right[j].unicode();
        }
        ++i;
        ++j;
    }
    // One key is used up here, so the one with less left comes first: "a" before "a1".
    return left.size() - i < right.size() - j;
}

// The client's forms carry a dozen fields; each one inserted into a QJsonObject moves those after
// it, so their number is bounded, and the body is read in one pass.
constexpr qsizetype kMaxFormFields = 1000;

// The form's fields; the last of a repeated name holds. Nullopt past kMaxFormFields.
std::optional<QJsonObject> formFields(const QByteArray& body) {
    const auto fields = UrlEncodedForm::parse(body, kMaxFormFields);
    if (!fields) {
        return std::nullopt;
    }
    QJsonObject object;
    for (const auto& [name, value] : *fields) {
        object.insert(name, value);
    }
    return object;
}

QByteArray envelopeText(const Envelope& envelope) {
    return QJsonDocument(envelope.toJson()).toJson(QJsonDocument::Compact);
}

void answerUpload(const HttpRequest& request, const HttpReply& reply, ServerContext& context) {
    const auto form = MultipartForm::parse(request.value("content-type"), request.body());
    const MultipartForm::Part* file = nullptr;
    if (form) {
        for (const auto& part : form->parts) {
            if (!part.fileName.isEmpty()) {
                file = &part;
                break;
            }
        }
    }
    if (!file) {
        reply.json(QJsonObject{{str("error"), str("no file")}});
        return;
    }
    // Only a signed-in user stores files, as on /upload: the session travels as a form field,
    // which a page of another site cannot know, so a form posted from it stores nothing.
    const qint64 owner = context.sessions.userOf(form->field(str("session_token")));
    // An absent uid reads as 0, so a session user of 0 is refused by itself; comparing the two
    // alone would let 0 match 0.
    if (owner == 0 || owner != form->field(str("uid")).toLongLong()) {
        reply.json(QJsonObject{{str("error"), str("请先登录")}}, 401);
        return;
    }
    const qint64 size = file->data.size();
    // A granted begin() is answered by one end() on each path below: with 0 bytes kept when the
    // write fails, with the full size when it succeeds.
    const auto verdict = context.uploads.begin(owner, size, Clock::nowSeconds());
    if (verdict != UploadAllowance::Verdict::Granted) {
        reply.json(QJsonObject{{str("error"), UploadAllowance::refusalText(verdict)}},
                   verdict == UploadAllowance::Verdict::TooOften ? 429 : 413);
        return;
    }
    const QString safe = Paths::safeFileName(file->fileName);
    // Eight hex digits, padded with zeros, then the cleaned client name, such as
    // "0000ab12_cat.png". The client's part is put in last, so a "%1" inside it is not taken for a
    // place to fill.
    const QString name = QStringLiteral("%1%2")
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                             .arg(safe.isEmpty() ? QString() : QLatin1Char('_') + safe);
    QDir().mkpath(context.filesDir);
    QFile out(QDir(context.filesDir).filePath(name));
    // NewOnly makes the open fail on a name already taken instead of overwriting that file. The
    // flush is checked too, because QFile buffers and a full disk may show only then.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(file->data) != size ||
        !out.flush()) {
        const DataFault fault =
            out.isOpen() ? StoredFiles::writeFaultOf(out) : StoredFiles::makeFaultIn(context.filesDir);
        // Nothing half-written stays behind.
        if (out.isOpen()) {
            out.close();
            out.remove();
        }
        context.uploads.end(owner, size, 0);
        reply.json(QJsonObject{{str("error"), StoredFiles::writeRefusalText(fault)}}, httpStatusOf(fault));
        return;
    }
    out.close();
    // The count is kept with the file, or the file goes.
    ServerDatabase::Change change(context.store.database());
    context.uploads.end(owner, size, size);
    if (!change.keep()) {
        out.remove();
        const DataFault fault = context.store.database()->lastFault();
        reply.json(QJsonObject{{str("error"), ServerDatabase::refusalText(fault)}}, httpStatusOf(fault));
        return;
    }
    reply.json(QJsonObject{{str("img_path"), str("files/") + name}});
}

Envelope answerCommand(const QJsonObject& params, ServerContext& context) {
    const QString cmd = params.value(str("cmd")).toString();
    const QString token = params.value(str("token")).toString();
    // Nothing is recorded or spent before this check, so a call with a wrong signature leaves no
    // trace in the request log and uses up no planned failure.
    if (token.isEmpty() || token != apiSignature(params)) {
        return Envelope::error(kBadSignatureCode, QStringLiteral("签名错误"));
    }
    const qint64 claimed = params.value(str("uid")).toString().toLongLong();
    const qint64 sessionUser = context.sessions.userOf(params.value(str("session_token")).toString());
    // The claimed uid counts only when the session belongs to it; otherwise the call goes on as
    // uid 0, which commands without needsUser still accept.
    const qint64 uid = sessionUser != 0 && sessionUser == claimed ? sessionUser : 0;
    context.requests.record(cmd, uid, params);
    // Taken before the lookup and the login check, so a planned failure also answers for a name
    // the registry does not know.
    if (auto failure = context.faults.takeFailure(cmd)) {
        return Envelope::error(failure->code, failure->msg);
    }
    const auto* command = context.commands.find(cmd);
    if (!command) {
        return Envelope::error(1, QStringLiteral("接口不存在"));
    }
    if (command->needsUser && uid == 0) {
        return Envelope::error(kForcedLogoutCode, QStringLiteral("登录已失效，请重新登录"));
    }
    return command->handler(CommandRequest{uid, params, context});
}

} // namespace

QString apiSignature(const QJsonObject& params) {
    QStringList keys = params.keys();
    // QJsonObject gives its keys in plain text order, where "a10" precedes "a2", hence the sort by
    // keyLess. The token is left out since it is the result being computed.
    keys.removeAll(str("token"));
    std::sort(keys.begin(), keys.end(), keyLess);
    QString text;
    for (const QString& key : keys) {
        // Names and values are joined with no separator: cmd=list and uid=7 give "cmdlistuid7".
        text += key + params.value(key).toVariant().toString();
    }
    const QString salt = AppConfig::string(str("signSalt"), str("rovikmix"));
    return QString::fromLatin1(
               QCryptographicHash::hash((salt + text + salt).toUtf8(), QCryptographicHash::Md5).toHex())
        .toUpper();
}

void installApiRoutes(HttpServer& http, ServerContext& context) {
    // A form post needs no preflight: without this, any page the person opens in a browser could
    // make the API act. The client's own requests carry no Origin.
    http.guard(str("/api"), [&context](const HttpRequest& request) -> std::optional<QString> {
        if (isForeignOrigin(request, quint16(context.baseUrl.port()))) {
            return str("the API does not answer other origins");
        }
        return std::nullopt;
    });
    http.route(Method::Post, str("/api"),
               [&context, &http](const HttpRequest& request, const HttpReply& reply) {
                   const QUrlQuery query(request.url());
                   // Decided on the query alone, before the body is read as a url-encoded form,
                   // since an upload's body is multipart.
                   if (query.queryItemValue(str("c")) == str("file") &&
                       query.queryItemValue(str("m")) == str("upFile")) {
                       answerUpload(request, reply, context);
                       return;
                   }
                   const std::optional<QJsonObject> form = formFields(request.body());
                   if (!form) {
                       reply.send(413, "application/json",
                                  envelopeText(Envelope::error(
                                      1, QStringLiteral("表单字段太多（最多 %1 个）").arg(kMaxFormFields))));
                       return;
                   }
                   const QJsonObject& params = *form;
                   // Refused commands go out as HTTP 200 too; the outcome is in the envelope's
                   // code.
                   const QByteArray body = envelopeText(answerCommand(params, context));
                   const double delay = context.faults.delayFor(params.value(str("cmd")).toString());
                   if (delay <= 0) {
                       reply.send(200, "application/json", body);
                       return;
                   }
                   // The handler has returned by then, so the reply and body are captured by
                   // value.
                   Clock::schedule(
                       delay, [reply, body] { reply.send(200, "application/json", body); }, &http);
               });
}
