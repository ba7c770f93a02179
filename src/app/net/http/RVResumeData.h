#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What an interrupted download needs to go on: the URL, how many bytes of the partial file
// are good, and the validator (ETag or Last-Modified) that makes the server's Range answer
// refer to the same file. The partial bytes themselves lie beside the resume data file.
struct RVResumeData {
    QString url;
    qint64 received = 0;
    QByteArray validator;

    [[nodiscard]] QByteArray toBytes() const;
    // Empty for empty or malformed data.
    [[nodiscard]] static std::optional<RVResumeData> fromBytes(const QByteArray& data);
    // The partial bytes of the download whose resume data lies at resumeDataPath.
    [[nodiscard]] static QString partialFilePath(const QString& resumeDataPath);
};
