#pragma once

#include <QString>

// Small secrets that must outlive a reinstall of the settings (the device id), kept in an
// owner-only file under Library/ in place of the system keychain.
class SecureStore {
public:
    [[nodiscard]] static QString value(const QString& key);
    static void setValue(const QString& key, const QString& value);
    static void remove(const QString& key);
    [[nodiscard]] static QString filePath();
};
