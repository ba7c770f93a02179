/*
 * Holds settings in memory and mirrors them to a JSON file. m_values serves the reads, m_json is
 * the same content ready to write, and m_registered holds fallbacks that are not saved; a change
 * must touch the first two together. The typed getters all go through objectForKey(), which takes
 * the lock for them. Changes end in saveChange(), which marks a failed write in m_unsaved.
 */
#include "UserDefaults.h"

#include "Paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
QString standardFilePath() {
    return Paths::preferences() + QStringLiteral("/defaults.json");
}
} // namespace

UserDefaults& UserDefaults::standard() {
    // Never destroyed: other threads may hold the reference while a test switches homes.
    static UserDefaults* instance = new UserDefaults(standardFilePath());
    return *instance;
}

void UserDefaults::resetStandard() {
    standard().reload(standardFilePath());
}

void UserDefaults::reload(const QString& filePath) {
    // One lock covers the whole swap, so another thread reads the old home's values or the new
    // one's, not a mix. Registered defaults are dropped too and must be registered again.
    std::lock_guard lock(m_mutex);
    m_filePath = filePath;
    m_values.clear();
    m_json = {};
    m_registered.clear();
    m_unsaved = false;
    load();
}

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath)) {
    load();
}

void UserDefaults::load() {
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing or unparsable file leaves the values as the callers hand them over: empty.
        return;
    }
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        m_json = doc.object();
        m_values = m_json.toVariantMap();
    }
}

bool UserDefaults::save() {
    Paths::ensureDir(m_filePath.section(QLatin1Char('/'), 0, -2));
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    file.write(QJsonDocument(m_json).toJson(QJsonDocument::Compact));
    return file.commit();
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd()) {
        return *it;
    }
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.canConvert<QString>() && !v.canConvert<QVariantMap>() ? v.toString() : QString();
}

bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        // QVariant's own toBool() takes a string such as "no" for true. Here "YES", "true" and "2"
        // give true, while "no" and "0" give false, since toLongLong() yields 0 for text that is
        // no number.
        const QString s = v.toString().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toLongLong() != 0;
    }
    return v.toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    return objectForKey(key).toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const {
    return objectForKey(key).toDouble();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const {
    return objectForKey(key).toMap();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const {
    return objectForKey(key).toList();
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    std::lock_guard lock(m_mutex);
    if (!value.isValid()) {
        // Locks m_mutex a second time on this thread, which is why the mutex is recursive.
        removeObjectForKey(key);
        return;
    }
    const auto stored = m_values.constFind(key);
    // The types are compared too because QVariant holds an integer 1 and a double 1.0 equal. A
    // registered default does not count as stored, so setting the same value still writes it.
    if (stored != m_values.constEnd() && stored->typeId() == value.typeId() && *stored == value) {
        return; // the file already says so
    }
    m_values.insert(key, value);
    m_json.insert(key, QJsonValue::fromVariant(value));
    saveChange();
}

void UserDefaults::removeObjectForKey(const QString& key) {
    std::lock_guard lock(m_mutex);
    if (m_values.remove(key) > 0) {
        m_json.remove(key);
        saveChange();
    }
}

int UserDefaults::removeKeysWithPrefix(const QString& prefix) {
    std::lock_guard lock(m_mutex);
    int removed = 0;
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (it.key().startsWith(prefix)) {
            // Must come before erase(), which ends the life of it.key().
            m_json.remove(it.key());
            it = m_values.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (removed) {
        saveChange();
    }
    return removed;
}

QStringList UserDefaults::allKeys() const {
    std::lock_guard lock(m_mutex);
    return m_values.keys();
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(m_mutex);
    QVariantMap all = m_registered;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        all.insert(it.key(), it.value());
    }
    return all;
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        m_registered.insert(it.key(), it.value());
    }
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    if (m_unsaved) {
        m_unsaved = !save();
    }
    return !m_unsaved;
}

void UserDefaults::saveChange() {
    // Expects m_mutex to be held. The whole of m_json is written, so a success also saves what
    // earlier failures left.
    m_unsaved = !save();
}
