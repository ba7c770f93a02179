/*
 * Keeps byte blocks as files named by the hash of their key, with sizes and last uses in memory. A
 * counter, not a clock, orders the uses: pathOf() and store() both raise it, and evictFor()
 * removes the lowest until the incoming bytes fit. The entries and m_bytes change together, so the
 * sum matches what is indexed.
 */
#include "VariantCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

VariantCache::VariantCache(QString folder, qint64 maxBytes, int maxFiles)
    : m_folder(std::move(folder)), m_maxBytes(maxBytes), m_maxFiles(maxFiles) {
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
}

QString VariantCache::fileFor(const QString& key) const {
    // Hashed: a key is a client's text, the file name must stay short and plain.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(hash));
}

QString VariantCache::pathOf(const QString& key) {
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end()) {
        return {};
    }
    entry->lastUse = ++m_useCounter;
    return fileFor(key);
}

QString VariantCache::store(const QString& key, const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > m_maxBytes) {
        return {};
    }
    // The earlier entry goes first, so its size is not counted twice when a key is stored again.
    if (const auto earlier = m_entries.constFind(key); earlier != m_entries.constEnd()) {
        m_bytes -= earlier->size;
        m_entries.erase(earlier);
    }
    evictFor(bytes.size());
    const QString path = fileFor(key);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return {};
    }
    m_entries.insert(key, Entry{bytes.size(), ++m_useCounter});
    m_bytes += bytes.size();
    return path;
}

void VariantCache::evictFor(qint64 incoming) {
    // With a bound of 100 bytes, 90 held and 20 coming, it evicts until at most 80 are held. The
    // number of files must fall below m_maxFiles to leave room for the new one.
    while (!m_entries.isEmpty() && (m_bytes + incoming > m_maxBytes || m_entries.size() >= m_maxFiles)) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->lastUse < oldest->lastUse) {
                oldest = it;
            }
        }
        // A download still reading the file keeps its open copy.
        QFile::remove(fileFor(oldest.key()));
        m_bytes -= oldest->size;
        m_entries.erase(oldest);
    }
}
