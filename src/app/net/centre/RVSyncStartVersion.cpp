/*
 * Chooses the version an offline sync starts from and records how far a finished one came. The
 * confirmed version lives in the user defaults under a per-user key: startVersion reads it and
 * bounds other candidates by it, confirm writes it, reset removes it. versionsIn extracts the
 * versions of a page, and reachedVersion works out how far such versions may carry the sync.
 */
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

// Saturates instead of overflowing: 5 gives 1,000,005, while a value within the lead of the
// largest qint64 gives that largest value.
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
    // A missing, unreadable or negative entry counts as 0, the same as a user with nothing
    // confirmed.
    return ok && version > 0 ? version : 0;
}

qint64 RVSyncStartVersion::startVersion(qint64 uid, std::optional<qint64> unfinished) {
    const qint64 confirmed = confirmedVersion(uid);
    const qint64 reach = reachOf(confirmed);
    if (unfinished) {
        // With 2,000,000 confirmed the reach is 3,000,000: an unfinished start of 1,500,000 is
        // resumed although it lies below the confirmed version, while 9,000,000 or -1 falls
        // through to the stored versions.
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
    // Only a cleared run may move the version back: start 900 and highest 40 confirm 40 after a
    // clear, but 900 without one.
    const qint64 version = cleared ? highest : std::max(start, highest);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString(confirmedVersionKey(uid), QString::number(std::max<qint64>(version, 0)));
    defaults.synchronize();
}

qint64 RVSyncStartVersion::highestVersionIn(const QJsonArray& list) {
    const std::vector<qint64> versions = versionsIn(list);
    return versions.empty() ? 0 : *std::max_element(versions.begin(), versions.end());
}

std::vector<qint64> RVSyncStartVersion::versionsIn(const QJsonArray& list) {
    std::vector<qint64> versions;
    for (const auto& entry : list) {
        const QJsonObject item = entry.toObject();
        const qint64 code = RVPushedMessageDecoder::codeOf(item);
        if (code != RVPushedMessageDecoder::kCodeChatMessage && code != RVPushedMessageDecoder::kCodeNotice) {
            continue;
        }
        if (const auto version = RVIncomingItemCheck::exactId(item.value(QStringLiteral("version")))) {
            versions.push_back(*version);
        }
    }
    return versions;
}

qint64 RVSyncStartVersion::reachedVersion(qint64 start, bool cleared, std::vector<qint64> versions) {
    std::sort(versions.begin(), versions.end());
    // Duplicates must go, or a lone far version delivered twice would count as its own follower
    // below.
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    // A clear says that the server holds less than start: nothing far past it is its history.
    const qint64 limit = cleared && start > 0 ? reachOf(start) : std::numeric_limits<qint64>::max();
    qint64 reached = cleared ? 0 : start;
    bool taken = false;
    for (size_t i = 0; i < versions.size(); ++i) {
        const qint64 version = versions[i];
        if (version <= reached) {
            continue;
        }
        // A server started again goes on from a point well past its old one, and from there one
        // by one: a long step counts only when the server shows the next version close behind it.
        const bool followed = i + 1 < versions.size() && versions[i + 1] <= reachOf(version);
        // From start 100, the versions 101, 103 and 5,000,000 stop at 103, since the last is
        // beyond 1,000,103 and nothing follows it; with 5,000,001 also present, both are taken.
        // After a clear the limit applies even to a followed version.
        if (version > limit || (version > reachOf(reached) && !followed)) {
            logWarning(QStringLiteral("Message_Sync: version %1 is far past what the server has shown; the "
                                      "sync stays at %2")
                           .arg(version)
                           .arg(reached));
            // A clear that shows nothing of a history below start is not taken either.
            return cleared && !taken ? start : reached;
        }
        reached = version;
        taken = true;
    }
    return reached;
}

void RVSyncStartVersion::reset(qint64 uid) {
    UserDefaults::standard().removeObjectForKey(confirmedVersionKey(uid));
    UserDefaults::standard().synchronize();
}
