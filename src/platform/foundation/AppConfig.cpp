#include "AppConfig.h"

#include "Paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>
#include <optional>

namespace {
std::mutex g_mutex; // guards g_values and g_overrides
std::optional<QVariantMap> g_values;
QVariantMap g_overrides;

const QVariantMap& values() {
    if (!g_values) {
        QFile file(AppConfig::filePath());
        QVariantMap loaded;
        if (file.open(QIODevice::ReadOnly)) {
            loaded = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
        }
        g_values = loaded;
    }
    return *g_values;
}
} // namespace

QString AppConfig::filePath() {
    const QString env = qEnvironmentVariable("LANXU_CONFIG");
    return env.isEmpty() ? Paths::preferences() + QStringLiteral("/config.json") : env;
}

QVariant AppConfig::value(const QString& key, const QVariant& defaultValue) {
    std::lock_guard lock(g_mutex);
    if (g_overrides.contains(key)) {
        return g_overrides.value(key);
    }
    const auto& all = values();
    auto it = all.constFind(key);
    return it == all.constEnd() ? defaultValue : *it;
}

QString AppConfig::string(const QString& key, const QString& defaultValue) {
    return value(key, defaultValue).toString();
}

void AppConfig::reload() {
    std::lock_guard lock(g_mutex);
    g_values.reset();
    g_overrides.clear();
}

void AppConfig::setOverride(const QString& key, const QVariant& value) {
    std::lock_guard lock(g_mutex);
    g_overrides.insert(key, value);
}
