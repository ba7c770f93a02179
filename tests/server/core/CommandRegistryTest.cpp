/*
 * Compares the text an envelope writes for itself with Qt's compact JSON of the same envelope,
 * byte for byte. The table mixes value types, escapes and absent fields, where a separate writer
 * could most easily drift from Qt.
 */
#include "CommandRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

TEST(EnvelopeText, IsExactlyTheCompactTextOfTheEnvelopeObject) {
    const QJsonObject nested{{"list", QJsonArray{1, "二", true, QJsonValue::Null}}, {"n", 1.5}};
    // The large integer is 2^53 + 1, which a double cannot hold, so a detour through floating
    // point would change its last digit.
    const Envelope cases[] = {
        Envelope::ok(),
        Envelope::ok(nested, QStringLiteral("成功")),
        Envelope::ok(QJsonArray{nested, 3}),
        Envelope::ok(QStringLiteral("quote \" backslash \\ line\n 😀")),
        Envelope::ok(true),
        Envelope::ok(qint64(9007199254740993LL)),
        Envelope::ok(1e20),
        Envelope::ok(-0.25),
        Envelope::error(110111, QStringLiteral("登录已失效，请重新登录")),
        Envelope{QStringLiteral("20001"), QStringLiteral("库存不足"), QJsonValue::Null},
        Envelope{1.5, {}, QJsonValue::Undefined},
        Envelope{QJsonValue::Undefined, QStringLiteral("no code"), 1},
    };
    for (const Envelope& envelope : cases) {
        const QString qt = QString::fromUtf8(QJsonDocument(envelope.toJson()).toJson(QJsonDocument::Compact));
        // Names the expected text in any failure inside this round.
        SCOPED_TRACE(qt.toStdString());
        EXPECT_EQ(envelope.toText(), qt);
    }
}

} // namespace
