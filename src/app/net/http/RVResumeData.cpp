/*
 * Writes the state of an interrupted download as compact JSON and reads it back, refusing data
 * that could not steer a resume.
 */
#include "RVResumeData.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString kUrl = QStringLiteral("url");
const QString kReceived = QStringLiteral("received");
const QString kValidator = QStringLiteral("validator");
} // namespace

QByteArray RVResumeData::toBytes() const {
    const QJsonObject object{
        {kUrl, url}, {kReceived, received}, {kValidator, QString::fromLatin1(validator)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<RVResumeData> RVResumeData::fromBytes(const QByteArray& data) {
    if (data.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // The validator is not required: when it is missing or no string it reads as empty.
    if (!object.value(kUrl).isString() || !object.value(kReceived).isDouble()) {
        return std::nullopt;
    }
    RVResumeData resume;
    resume.url = object.value(kUrl).toString();
    // A number that is not whole, such as 1.5, reads as 0, so none of the partial bytes count.
    resume.received = object.value(kReceived).toInteger();
    resume.validator = object.value(kValidator).toString().toLatin1();
    // The right types are not enough: an empty URL or a negative count is refused too.
    if (resume.url.isEmpty() || resume.received < 0) {
        return std::nullopt;
    }
    return resume;
}

QString RVResumeData::partialFilePath(const QString& resumeDataPath) {
    return resumeDataPath + QStringLiteral(".part");
}
