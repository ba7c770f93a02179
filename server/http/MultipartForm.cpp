#include "MultipartForm.h"

#include "MultipartReader.h"

std::optional<MultipartForm> MultipartForm::parse(const QByteArray& contentType, const QByteArray& body) {
    MultipartForm form;
    MultipartReader reader(MultipartReader::boundaryOf(contentType),
                           {[&form](const QString& name, const QString& fileName) {
                                form.parts.push_back(Part{name, fileName, {}});
                                return true;
                            },
                            [&form](QByteArrayView data) {
                                form.parts.back().data.append(data);
                                return true;
                            },
                            [] { return true; }});
    if (!reader.feed(body) || !reader.complete()) {
        return std::nullopt;
    }
    return form;
}

QString MultipartForm::field(const QString& name) const {
    for (const auto& part : parts) {
        if (part.name == name && part.fileName.isEmpty()) {
            return QString::fromUtf8(part.data);
        }
    }
    return {};
}
