#pragma once

#include <QString>
#include <QVariant>

// Built-in keys and app ids (crash reporter, map SDK, messaging app, speech, signing salt,
// project codes). Each call site passes the value the product ships with as the default; a
// deployment overrides any of them in one JSON file: $LANXU_CONFIG, else
// Library/Preferences/config.json under the home. Values read here are never logged.
class AppConfig {
public:
    [[nodiscard]] static QString string(const QString& key, const QString& defaultValue);
    [[nodiscard]] static QVariant value(const QString& key, const QVariant& defaultValue = {});
    [[nodiscard]] static QString filePath();
    // Forgets the file's contents so the next read loads it again (tests, home switch).
    static void reload();
    // Overrides one key in memory (tests).
    static void setOverride(const QString& key, const QVariant& value);
};
