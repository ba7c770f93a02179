#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A multipart/form-data body split into its parts, in memory (small forms; uploads stream through
// MultipartReader instead).
struct MultipartForm {
    struct Part {
        QString name;
        QString fileName; // empty for plain fields
        QByteArray data;
    };
    std::vector<Part> parts;

    // Empty when the content type has no boundary or the body does not follow it.
    static std::optional<MultipartForm> parse(const QByteArray& contentType, const QByteArray& body);
    [[nodiscard]] QString field(const QString& name) const;
};
