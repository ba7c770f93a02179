/*
 * Keeps string values in one JSON object on disk, with no copy in memory. A change reads the whole
 * object, edits it and writes it back under one mutex, so threads of this process do not overwrite
 * each other's keys.
 */
#include "SecureStore.h"

#include "Paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <mutex>

namespace {
std::mutex g_mutex; // guards the file

QJsonObject readAll() {
    QFile file(SecureStore::filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Text that does not parse gives an empty object, as a missing file does; value() then returns
    // an empty string.
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeAll(const QJsonObject& object) {
    Paths::ensureDir(Paths::library() + QStringLiteral("/Keychain"));
    QSaveFile file(SecureStore::filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    // Set before the write, so the secrets are not in the file while it has wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    file.commit();
}
} // namespace

QString SecureStore::filePath() {
    return Paths::library() + QStringLiteral("/Keychain/keychain.json");
}

QString SecureStore::value(const QString& key) {
    std::lock_guard lock(g_mutex);
    return readAll().value(key).toString();
}

void SecureStore::setValue(const QString& key, const QString& value) {
    std::lock_guard lock(g_mutex);
    auto object = readAll();
    object.insert(key, value);
    writeAll(object);
}

void SecureStore::remove(const QString& key) {
    std::lock_guard lock(g_mutex);
    auto object = readAll();
    object.remove(key);
    writeAll(object);
}
