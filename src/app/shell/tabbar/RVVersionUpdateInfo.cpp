#include "RVVersionUpdateInfo.h"

#include <QVariantMap>

namespace {

// Absent or null reads as empty text; any other non-text value fails.
bool readText(const QVariantMap& data, const char* key, QString& out) {
    const QVariant value = data.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) {
        out.clear();
        return true;
    }
    if (value.typeId() != QMetaType::QString) {
        return false;
    }
    out = value.toString();
    return true;
}

} // namespace

std::optional<RVVersionUpdateInfo> RVVersionUpdateInfo::fromReplyData(const QVariant& data) {
    if (data.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = data.toMap();
    QString renewal;
    RVVersionUpdateInfo info;
    if (!readText(map, "is_renewal", renewal) || !readText(map, "version", info.version) ||
        !readText(map, "content", info.content) || !readText(map, "url", info.url)) {
        return std::nullopt;
    }
    if (renewal == QLatin1String("1")) {
        info.forceUpdate = false;
    } else if (renewal == QLatin1String("2") || renewal == QLatin1String("3")) {
        info.forceUpdate = true;
    } else {
        return std::nullopt;
    }
    return info;
}
