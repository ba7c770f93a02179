#pragma once

#include <QByteArray>
#include <QString>

// One file to send: a path on disk, or bytes in memory under a file name.
class UdpFileUpload {
public:
    UdpFileUpload(quint32 uid, const QString& taskGuid, const QString& filePath);
    UdpFileUpload(quint32 uid, const QString& fileName, QByteArray data);

    [[nodiscard]] quint32 uid() const { return m_uid; }
    [[nodiscard]] const QString& taskGuid() const { return m_taskGuid; }
    [[nodiscard]] const QString& filePath() const { return m_filePath; }
    [[nodiscard]] bool isInMemory() const { return m_inMemory; }
    // The name the server stores the file under: the path's last component, or the given name.
    [[nodiscard]] QString fileName() const;
    [[nodiscard]] const QByteArray& data() const { return m_data; }

private:
    quint32 m_uid = 0;
    QString m_taskGuid;
    QString m_filePath;
    QString m_fileName;
    QByteArray m_data;
    bool m_inMemory = false;
};
