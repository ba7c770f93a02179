#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The parts of a multipart/form-data body, collected by a request's body block. File parts
// are read when the body is sent, so a large file never sits in memory twice.
class RVMultipartFormData {
public:
    struct Part {
        QString name;
        QString fileName; // empty for a plain form field
        QString mimeType;
        QByteArray data;
        QString filePath; // read at send time when set
    };

    void appendPartWithFormData(const QByteArray& data, const QString& name);
    void appendPartWithFileData(const QByteArray& data, const QString& name, const QString& fileName,
                                const QString& mimeType);
    // False when the file cannot be read.
    bool appendPartWithFileUrl(const QString& filePath, const QString& name, const QString& fileName,
                               const QString& mimeType);

    [[nodiscard]] const std::vector<Part>& parts() const { return m_parts; }

private:
    std::vector<Part> m_parts;
};
