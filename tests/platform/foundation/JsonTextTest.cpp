#include "JsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QString written(const QString& key, const QString& value) {
    QString out = QStringLiteral("{");
    JsonText::appendKey(out, QLatin1StringView(key.toLatin1()));
    JsonText::appendString(out, value);
    out += u'}';
    return out;
}

TEST(JsonText, WritesWhatQtWritesAndReadsBackTheSameText) {
    QString everyAsciiCharacter;
    for (char16_t c = 0; c < 0x80; ++c) {
        everyAsciiCharacter += QChar(c);
    }
    const QString cases[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" and backslash \\ and slash /"),
        QStringLiteral("{\n    \"uid\": \"7\"\n}\n"),
        QStringLiteral("tab\tfeed\fback\bcr\r"),
        QStringLiteral("你好，[微笑] 😀"),
        everyAsciiCharacter,
    };
    for (const QString& value : cases) {
        SCOPED_TRACE(value.toStdString());
        const QString text = written(QStringLiteral("data"), value);
        const QByteArray qt =
            QJsonDocument(QJsonObject{{QStringLiteral("data"), value}}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(text.toUtf8(), qt);
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson(text.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(parsed.object().value(QStringLiteral("data")).toString(), value);
    }
}

} // namespace
