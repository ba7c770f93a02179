/*
 * Holds one file in either of two forms, fixed by the constructor used; the in-memory form leaves
 * the path and task guid empty.
 */
#include "UdpFileUpload.h"

#include <QFileInfo>

UdpFileUpload::UdpFileUpload(quint32 uid, const QString& taskGuid, const QString& filePath)
    : m_uid(uid), m_taskGuid(taskGuid), m_filePath(filePath) {}

UdpFileUpload::UdpFileUpload(quint32 uid, const QString& fileName, QByteArray data)
    : m_uid(uid), m_fileName(fileName), m_data(std::move(data)), m_inMemory(true) {}

QString UdpFileUpload::fileName() const {
    return m_inMemory ? m_fileName : QFileInfo(m_filePath).fileName();
}
