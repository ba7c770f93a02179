/*
 * Checks speech recognition over HTTP against answers the tests post to the harness beforehand.
 * The fixture sends raw audio bytes and returns the JSON reply, and wordsOf flattens that reply
 * into a list of words to compare. Queued answers are used up one by one, so the order of the
 * recognize calls decides which answer each gets.
 */
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QStringList wordsOf(const QJsonObject& reply) {
    QStringList words;
    for (const auto& part : reply.value(QStringLiteral("results")).toArray()) {
        for (const auto& word : part.toObject().value(QStringLiteral("ws")).toArray()) {
            // The first candidate stands for the word, so the list has one entry for each ws item.
            const auto candidates = word.toObject().value(QStringLiteral("cw")).toArray();
            words.append(candidates.first().toObject().value(QStringLiteral("w")).toString());
        }
    }
    return words;
}

class SpeechRoutes : public ::testing::Test {
protected:
    QJsonObject recognize(const QByteArray& audio, const QString& appId = QStringLiteral("5d0b1c2e")) {
        return harness.http("POST", QStringLiteral("/speech/recognize?rate=16000&appid=") + appId, audio)
            .json();
    }
    // Built before harness and destroyed after it, so it is in place for the server's whole life.
    TempHome home;
    ServerHarness harness;
};

} // namespace

TEST_F(SpeechRoutes, AnswersThePerAudioTranscriptThenTheQueuedOnesThenTheDemoSentence) {
    const QByteArray known = "RIFF known audio";
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(known, QCryptographicHash::Md5).toHex());
    // Two parts, the first split at its space: wordsOf gives three words while results holds two
    // entries.
    harness.post(QStringLiteral("speech"), {{"md5", md5}, {"parts", QJsonArray{"明天 见", "好的"}}});
    harness.post(QStringLiteral("speech"), {{"parts", QJsonArray{"第一"}}});
    harness.post(QStringLiteral("speech"), {{"code", 10114}});

    EXPECT_EQ(wordsOf(recognize(known)), (QStringList{"明天", "见", "好的"}));
    EXPECT_EQ(recognize(known).value("results").toArray().size(), 2); // per audio, every time
    EXPECT_EQ(wordsOf(recognize("RIFF other")), QStringList{"第一"});
    // This call uses up the queued error; the next finds nothing queued and gets the demo
    // sentence.
    const QJsonObject failed = recognize("RIFF other");
    EXPECT_EQ(failed.value("code").toInt(), 10114);
    EXPECT_TRUE(failed.value("results").toArray().isEmpty());
    EXPECT_EQ(wordsOf(recognize("RIFF other")).join(QString()), QStringLiteral("你好，这是一条语音消息。"));
}

TEST_F(SpeechRoutes, RefusesARecognitionWithoutAnApplicationIdAndLogsWhatItHeard) {
    EXPECT_NE(recognize("RIFF audio", QString()).value("code").toInt(), 0);
    recognize("RIFFxxxx");
    const QJsonArray seen =
        harness.get(QStringLiteral("requests?cmd=speech.recognize")).value("requests").toArray();
    ASSERT_FALSE(seen.isEmpty());
    const QJsonObject last = seen.last().toObject().value("params").toObject();
    // The audio was the 8 bytes RIFFxxxx, and its start is enough for wav to be true.
    EXPECT_EQ(last.value("bytes").toInt(), 8);
    EXPECT_TRUE(last.value("wav").toBool());
    EXPECT_EQ(last.value("rate").toString(), QStringLiteral("16000"));
}
