#include "RVSyncStartVersion.h"

#include "Log.h"
#include "RVIncomingItemCheck.h"
#include "RVMessageDBHelper.h"
#include "RVNoticeMessageDBHelper.h"
#include "RVPushedMessageDecoder.h"
#include "UserDefaults.h"

#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {

qint64 reachOf(qint64 confirmed) {
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    const qint64 lead = RVSyncStartVersion::kMaxPushedVersionLead;
    return confirmed > kLargest - lead ? kLargest : confirmed + lead;
}

} // namespace

QString RVSyncStartVersion::confirmedVersionKey(qint64 uid) {
    return QStringLiteral("kSyncConfirmedVersionKey_%1").arg(uid);
}

qint64 RVSyncStartVersion::confirmedVersion(qint64 uid) {
    bool ok = false;
    const qint64 version = UserDefaults::standard().stringForKey(confirmedVersionKey(uid)).toLongLong(&ok);
    return ok && version > 0 ? version : 0;
}

qint64 RVSyncStartVersion::startVersion(qint64 uid, std::optional<qint64> unfinished) {
    const qint64 confirmed = confirmedVersion(uid);
    const qint64 reach = reachOf(confirmed);
    if (unfinished) {
        if (*unfinished >= 0 && *unfinished <= reach) {
            return *unfinished;
        }
        logWarning(
            QStringLiteral("Message_Sync: stored start version %1 is out of reach of %2; starting over")
                .arg(*unfinished)
                .arg(confirmed));
    }
    const qint64 stored = std::max(RVMessageDBHelper::selectLocalMaxVersion(reach),
                                   RVNoticeMessageDBHelper::selectLocalMaxVersion(reach));
    return std::max(confirmed, stored);
}

void RVSyncStartVersion::confirm(qint64 uid, qint64 start, qint64 highest, bool cleared) {
    if (uid <= 0) {
        return;
    }
    const qint64 version = cleared ? highest : std::max(start, highest);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(confirmedVersionKey(uid), QString::number(std::max<qint64>(version, 0)));
    defaults.synchronize();
}

qint64 RVSyncStartVersion::highestVersionIn(const QJsonArray& list) {
    qint64 highest = 0;
    for (const auto& entry : list) {
        const QJsonObject item = entry.toObject();
        const qint64 code = RVPushedMessageDecoder::codeOf(item);
        if (code != RVPushedMessageDecoder::kCodeChatMessage && code != RVPushedMessageDecoder::kCodeNotice) {
            continue;
        }
        if (const auto version = RVIncomingItemCheck::exactId(item.value(QStringLiteral("version")))) {
            highest = std::max(highest, *version);
        }
    }
    return highest;
}

void RVSyncStartVersion::reset(qint64 uid) {
    UserDefaults::standard().removeObjectForKey(confirmedVersionKey(uid));
    UserDefaults::standard().synchronize();
}
