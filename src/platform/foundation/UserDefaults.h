#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <mutex>

// Key-value settings kept in one JSON file under Library/Preferences. Values: bool, integers
// (64-bit exact), doubles, strings, and nested maps and lists of those. Reads fall back to the
// registration domain. Writes go to disk at once (atomically), so nothing is lost at a crash; a
// value the file already holds is not written again, and `synchronize` writes only what a failed
// write left unsaved (each write waits for the disk).
class UserDefaults {
public:
    static UserDefaults& standard();
    // Reads the settings file of the current home again, dropping what was held in memory. The
    // object stays the same, so references held elsewhere (other threads) remain valid.
    static void resetStandard();

    explicit UserDefaults(QString filePath);

    [[nodiscard]] QVariant objectForKey(const QString& key) const;
    [[nodiscard]] QString stringForKey(const QString& key) const;
    [[nodiscard]] bool boolForKey(const QString& key) const;
    [[nodiscard]] qint64 integerForKey(const QString& key) const;
    [[nodiscard]] double doubleForKey(const QString& key) const;
    [[nodiscard]] QVariantMap dictionaryForKey(const QString& key) const;
    [[nodiscard]] QVariantList arrayForKey(const QString& key) const;

    void setObject(const QString& key, const QVariant& value); // an invalid value removes the key
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void removeObjectForKey(const QString& key);
    // Removes every stored key that begins with prefix; returns how many were removed.
    int removeKeysWithPrefix(const QString& prefix);

    [[nodiscard]] QStringList allKeys() const;
    [[nodiscard]] QVariantMap dictionaryRepresentation() const;
    void registerDefaults(const QVariantMap& defaults);
    bool synchronize();

    [[nodiscard]] QString filePath() const {
        std::lock_guard lock(m_mutex);
        return m_filePath;
    }

private:
    void load();
    bool save();
    void saveChange(); // after a change in memory: written, or left for synchronize
    void reload(const QString& filePath);

    QString m_filePath;
    mutable std::recursive_mutex m_mutex; // guards the values below
    QVariantMap m_values;
    // The values as the file holds them, kept beside: a write then converts only what changed
    // (the home feed's cache makes the file some 20 KB, written at every launch).
    QJsonObject m_json;
    QVariantMap m_registered;
    bool m_unsaved = false; // a change the last write failed to put on disk
};
