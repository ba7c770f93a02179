#include "MultipartForm.h"

#include <QList>

namespace {

QByteArray boundaryOf(const QByteArray& contentType) {
    for (QByteArray piece : contentType.split(';')) {
        piece = piece.trimmed();
        if (piece.startsWith("boundary=")) {
            QByteArray value = piece.mid(9);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

// Reads name="..." style attributes of a Content-Disposition header.
QString attribute(const QByteArray& header, const QByteArray& key) {
    const QByteArray marker = key + "=\"";
    qsizetype start = header.indexOf(marker);
    // "name" must not match the tail of "filename".
    while (start > 0 && header.at(start - 1) != ' ' && header.at(start - 1) != ';') {
        start = header.indexOf(marker, start + 1);
    }
    if (start < 0) {
        return {};
    }
    const qsizetype valueStart = start + marker.size();
    const qsizetype end = header.indexOf('"', valueStart);
    return end < 0 ? QString() : QString::fromUtf8(header.mid(valueStart, end - valueStart));
}

} // namespace

std::optional<MultipartForm> MultipartForm::parse(const QByteArray& contentType, const QByteArray& body) {
    const QByteArray boundary = boundaryOf(contentType);
    if (boundary.isEmpty() || !contentType.trimmed().startsWith("multipart/form-data")) {
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = body.indexOf(delimiter);
    if (position < 0) {
        return std::nullopt;
    }
    MultipartForm form;
    for (;;) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--") {
            return form; // closing delimiter
        }
        if (body.mid(position, 2) != "\r\n") {
            return std::nullopt;
        }
        position += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        if (headersEnd < 0) {
            return std::nullopt;
        }
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0) {
            return std::nullopt;
        }
        Part part;
        for (const QByteArray& line : body.mid(position, headersEnd - position).split('\n')) {
            if (line.trimmed().toLower().startsWith("content-disposition:")) {
                part.name = attribute(line, "name");
                part.fileName = attribute(line, "filename");
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        form.parts.push_back(std::move(part));
        position = next + 2;
    }
}

QString MultipartForm::field(const QString& name) const {
    for (const auto& part : parts) {
        if (part.name == name && part.fileName.isEmpty()) {
            return QString::fromUtf8(part.data);
        }
    }
    return {};
}
