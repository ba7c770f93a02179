/*
 * Answers speech recognition from a script instead of listening to the audio. The control route
 * fills a SpeechScript and the recognition route reads it; the two share it through a shared_ptr
 * held by their handlers, so it lives as long as they do and each install starts with an empty
 * one. Answers must be posted before the recognition they are meant for.
 */
#include "SpeechRoutes.h"

#include "HttpServer.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <deque>
#include <memory>

namespace {

using Method = HttpRequest::Method;

// A code other than 0 makes the whole answer an error, and the parts are then ignored.
struct SpeechAnswer {
    QStringList parts;
    int code = 0;
};

// Entries in byMd5 stay and answer the same audio again and again; entries in next are used up one
// by one, oldest first.
struct SpeechScript {
    QHash<QString, SpeechAnswer> byMd5;
    std::deque<SpeechAnswer> next;
};

const SpeechAnswer kDemoAnswer{{str("你好，"), str("这是一条语音消息。")}, 0};

// One result part in the recogniser's shape: words, each with its candidates.
QJsonObject resultPart(const QString& text, int index, bool last) {
    // Words are split at spaces, so "good morning" gives two entries while Chinese text without
    // spaces stays a single one. Part numbers count from 1: index 0 is sent as sn 1.
    QJsonArray words;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        words.append(QJsonObject{{str("bg"), 0},
                                 {str("cw"), QJsonArray{QJsonObject{{str("sc"), 0}, {str("w"), word}}}}});
    }
    return QJsonObject{
        {str("sn"), index + 1}, {str("ls"), last}, {str("bg"), 0}, {str("ed"), 0}, {str("ws"), words}};
}

} // namespace

void installSpeechRoutes(HttpServer& http, ServerContext& context) {
    auto script = std::make_shared<SpeechScript>();
    http.route(
        Method::Post, str("/speech/recognize"),
        [&context, script](const HttpRequest& request, const HttpReply& reply) {
            const QByteArray audio = request.body();
            const QString md5 =
                QString::fromLatin1(QCryptographicHash::hash(audio, QCryptographicHash::Md5).toHex());
            const QString appId = request.query().queryItemValue(str("appid"));
            // Logged before the application id is checked, so refused calls are recorded as well.
            context.requests.record(str("speech.recognize"), 0,
                                    QJsonObject{{str("appid"), appId},
                                                {str("rate"), request.query().queryItemValue(str("rate"))},
                                                {str("bytes"), audio.size()},
                                                {str("wav"), audio.startsWith("RIFF")},
                                                {str("md5"), md5}});
            if (appId.isEmpty()) {
                reply.json(QJsonObject{{str("code"), 10407}, {str("msg"), str("no application id")}});
                return;
            }
            SpeechAnswer answer = kDemoAnswer;
            // An answer tied to this audio wins over the queue and leaves it untouched, so the
            // queued answer waits for the next audio without one.
            if (script->byMd5.contains(md5)) {
                answer = script->byMd5.value(md5);
            } else if (!script->next.empty()) {
                answer = script->next.front();
                script->next.pop_front();
            }
            if (answer.code != 0) {
                reply.json(QJsonObject{{str("code"), answer.code}, {str("msg"), str("recognition failed")}});
                return;
            }
            QJsonArray results;
            // Only the final part has ls true; a scripted answer without parts gives code 0 and an
            // empty results list.
            for (int i = 0; i < answer.parts.size(); ++i) {
                results.append(resultPart(answer.parts.at(i), i, i + 1 == answer.parts.size()));
            }
            reply.json(QJsonObject{{str("code"), 0}, {str("results"), results}});
        });
    http.route(Method::Post, str("/control/speech"),
               [script](const HttpRequest& request, const HttpReply& reply) {
                   const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                   SpeechAnswer answer;
                   for (const auto& part : body.value(str("parts")).toArray()) {
                       answer.parts.append(part.toString());
                   }
                   answer.code = body.value(str("code")).toInt(0);
                   const QString md5 = body.value(str("md5")).toString();
                   if (md5.isEmpty()) {
                       script->next.push_back(answer);
                   } else {
                       // The recognition route looks up the lower-case digits that toHex produces,
                       // so an upper-case MD5 would never match unless lowered here. A second
                       // script for the same MD5 replaces the first.
                       script->byMd5.insert(md5.toLower(), answer);
                   }
                   reply.json(QJsonObject{{str("ok"), true}});
               });
}
