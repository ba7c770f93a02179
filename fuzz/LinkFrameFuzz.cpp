#include "FuzzEntry.h"

#include "FlatJsonObject.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The keys the link reads from a frame.
constexpr const char* kFrameKeys[] = {"t", "id", "code", "data", "text", "state"};

QByteArray latin1KeyOf(const QString& key) {
    for (const QChar c : key) {
        if (c.unicode() > 0xFF) {
            return {};
        }
    }
    return key.toLatin1();
}

// Read the way the link reads a frame: the flat reader first, QJsonDocument for any other shape.
// Whatever the flat reader accepts must be the very object QJsonDocument reads, member for member.
void readFrame(const QString& text) {
    const std::optional<FlatJsonObject> flat = FlatJsonObject::parse(text);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (!flat) {
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            const FlatJsonObject converted = FlatJsonObject::fromJsonObject(document.object());
            for (const char* key : kFrameKeys) {
                (void)converted.string(QLatin1StringView(key));
                (void)converted.integer(QLatin1StringView(key), -1);
            }
        }
        return;
    }
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QByteArray key = latin1KeyOf(it.key());
        if (key.isNull()) {
            continue;
        }
        const QLatin1StringView view(key);
        FUZZ_CHECK(flat->string(view) == it.value().toString());
        FUZZ_CHECK(flat->integer(view, -7) == it.value().toInt(-7));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Frames arrive as text decoded from UTF-8; the same bytes read as UTF-16 units also reach
    // the reader with what UTF-8 cannot carry, such as lone surrogates.
    readFrame(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    QString units;
    units.reserve(qsizetype(size / 2));
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        units.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
    }
    readFrame(units);
    return 0;
}
