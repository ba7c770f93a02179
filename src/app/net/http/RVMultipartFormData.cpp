/*
 * Collects form parts in call order: in-memory parts carry their bytes, while a file on disk is
 * kept only as a path and must stay in place until the body is sent.
 */
#include "RVMultipartFormData.h"

#include <QFileInfo>

void RVMultipartFormData::appendPartWithFormData(const QByteArray& data, const QString& name) {
    m_parts.push_back(Part{name, {}, {}, data, {}});
}

void RVMultipartFormData::appendPartWithFileData(const QByteArray& data, const QString& name,
                                                 const QString& fileName, const QString& mimeType) {
    m_parts.push_back(Part{name, fileName, mimeType, data, {}});
}

bool RVMultipartFormData::appendPartWithFileUrl(const QString& filePath, const QString& name,
                                                const QString& fileName, const QString& mimeType) {
    const QFileInfo info(filePath);
    // A folder or an unreadable file adds no part.
    if (!info.isFile() || !info.isReadable()) {
        return false;
    }
    m_parts.push_back(Part{name, fileName, mimeType, {}, filePath});
    return true;
}
