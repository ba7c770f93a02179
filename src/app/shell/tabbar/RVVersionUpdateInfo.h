#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The answer of "public.getNewVersion" when it offers an update: "is_renewal" "1" is an
// optional update, "2" and "3" forced ones. Every field is text; a reply whose fields are of
// another type offers nothing.
struct RVVersionUpdateInfo {
    bool forceUpdate = false;
    QString version;
    QString content;
    QString url;

    [[nodiscard]] static std::optional<RVVersionUpdateInfo> fromReplyData(const QVariant& data);
};
