#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The variants made so far, as files in a folder of their own, within a bound on their total
// size and on their number: storing past either removes the least recently served first. The folder is
// emptied when the cache starts (what it held is not counted).
class VariantCache {
public:
    VariantCache(QString folder, qint64 maxBytes, int maxFiles);

    // The file kept for the key, marked as used now; empty when there is none.
    [[nodiscard]] QString pathOf(const QString& key);
    // Keeps the bytes under the key; the file's path, empty when they were not kept.
    QString store(const QString& key, const QByteArray& bytes);

    [[nodiscard]] qint64 bytes() const { return m_bytes; }
    [[nodiscard]] qint64 maxBytes() const { return m_maxBytes; }
    [[nodiscard]] int fileCount() const { return int(m_entries.size()); }
    [[nodiscard]] const QString& folder() const { return m_folder; }

private:
    struct Entry {
        qint64 size = 0;
        quint64 lastUse = 0;
    };
    [[nodiscard]] QString fileFor(const QString& key) const;
    void evictFor(qint64 incoming);

    QString m_folder;
    qint64 m_maxBytes;
    int m_maxFiles;
    qint64 m_bytes = 0;
    quint64 m_useCounter = 0;
    QHash<QString, Entry> m_entries;
};
