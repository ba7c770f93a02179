/*
 * Builds the user agents for link requests and web pages from one shared run of login fields. The
 * link text is put together directly, while the web text needs the platform's own user agent
 * first, taken from the cache or asked from an installed source. A marker separates the platform's
 * part from the login fields, so a new sign-in can replace the fields and keep the rest. The
 * installed source is shared state behind a mutex.
 */
#include "RVLoginHelper.h"

#include "Dispatch.h"
#include "RVAppTypeCodes.h"
#include "RVUdpConfig.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QHash>
#include <QSysInfo>

#include <mutex>

namespace {

// Both the cache test and beforeMarker look for this text, so changing it makes cached entries
// from before unusable.
const QString kMarker = QStringLiteral("/TesselUAID");

std::mutex g_sourceMutex; // guards g_source
RVLoginHelper::PlatformUserAgentSource g_source;

QString fallbackPlatformUserAgent() {
    return QStringLiteral("Mozilla/5.0 (Linux; %1) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile")
        .arg(QSysInfo::prettyProductName());
}

// The cache keeps the platform's part and the marker only: the login fields carry the session
// id, which is never written to the settings file.
void remember(const QString& base, const QString& full) {
    // With a platform text of X the cache holds X/TesselUAID, while the full text is only
    // registered as a default.
    auto& defaults = UserDefaults::standard();
    defaults.registerDefaults({{RVLoginHelper::kUserAgentDefaultKey, full}});
    defaults.setString(RVLoginHelper::kUserAgentCacheKey, base + kMarker);
    defaults.synchronize();
}

// Cuts off the marker and all that follows, so fields from an earlier sign-in do not pile up. Text
// without the marker comes back whole.
QString beforeMarker(const QString& userAgent) {
    const qsizetype at = userAgent.indexOf(kMarker);
    return at < 0 ? userAgent : userAgent.left(at);
}

} // namespace

// Eight fields joined by slashes, where the position gives the meaning: an empty field keeps its
// slash. App type 3 with uid 7 and no overrides gives pnl/18/device/session/IOS/version/0/7; uid 0
// leaves the last field empty, so the text ends in a slash.
QString RVLoginHelper::loginFields(int uid, const QString& sessionId) {
    const RVAppTypeCodes codes = RVAppTypeCodes::forAppType(RVUdpConfig::currentApp());
    return QStringList{codes.productCode,     codes.projectId,
                       currentDeviceName(),   sessionId,
                       QStringLiteral("IOS"), currentVersion(),
                       QStringLiteral("0"),   uid == 0 ? QString() : QString::number(uid)}
        .join(QLatin1Char('/'));
}

QString RVLoginHelper::resetReqUseragentWithUid(int uid, const QString& sessionId) {
    return QStringLiteral("TesselReqUAID/") + loginFields(uid, sessionId);
}

void RVLoginHelper::resetUseragentWithUid(int uid, const QString& sessionId,
                                          UserAgentCompletion complication) {
    const QString suffix = kMarker + QLatin1Char('/') + loginFields(uid, sessionId);
    const QString cached = UserDefaults::standard().stringForKey(kUserAgentCacheKey);
    // An entry without the marker is not trusted to be a platform part and is asked for anew.
    if (!cached.isEmpty() && cached.contains(kMarker)) {
        const QString base = beforeMarker(cached);
        remember(base, base + suffix);
        if (complication) {
            complication(base + suffix);
        }
        return;
    }
    PlatformUserAgentSource source;
    {
        // Copied so that the source runs without the lock held; it may answer at once or install
        // another source.
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    // Captures by value because the answer may come after this method has returned.
    auto finish = [suffix, complication](const QString& platformUserAgent) {
        // An empty answer drops the cache entry, so the next call asks again, and the completion
        // still runs, with empty text.
        if (platformUserAgent.isEmpty()) {
            UserDefaults::standard().removeObjectForKey(kUserAgentCacheKey);
            if (complication) {
                complication(QString());
            }
            return;
        }
        // The platform's answer may already carry the marker; cutting there keeps the login fields
        // from appearing twice.
        const QString base = beforeMarker(platformUserAgent);
        remember(base, base + suffix);
        if (complication) {
            complication(base + suffix);
        }
    };
    if (source) {
        source(std::move(finish));
    } else {
        // Posted rather than called directly, so without a cached part the completion comes later
        // on the main thread, with or without a source.
        dispatch::mainAsync([finish] { finish(fallbackPlatformUserAgent()); });
    }
}

// Drops the cached platform part, so the next resetUseragentWithUid goes back to the source or the
// fallback.
void RVLoginHelper::clearUseragentCache() {
    UserDefaults::standard().removeObjectForKey(kUserAgentCacheKey);
    UserDefaults::standard().synchronize();
}

QString RVLoginHelper::currentVersion() {
    // Worked out once: the application version has to be set before the first call, as a later
    // change is not seen.
    static const QString version = [] {
        const QString fromApp = QCoreApplication::applicationVersion();
        return fromApp.isEmpty() ? QStringLiteral(LANXU_VERSION) : fromApp;
    }();
    return version;
}

QString RVLoginHelper::currentDeviceName() {
    // This passes a CPU architecture, not a model id, so the result is often the architecture
    // itself: arm64 has no row and stays arm64.
    return deviceNameForMachine(QSysInfo::currentCpuArchitecture());
}

QString RVLoginHelper::deviceNameForMachine(const QString& machine) {
    // Built on first use and only read afterwards, so later calls need no lock.
    static const QHash<QString, QString> names = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"i386", "iPhone Simulator"},    {"x86_64", "iPad Simulator"},
            {"iPhone1,1", "iPhone"},         {"iPhone1,2", "iPhone"},
            {"iPhone2,1", "iPhone"},         {"iPhone3,1", "iPhone 4"},
            {"iPhone3,2", "iPhone 4"},       {"iPhone3,3", "iPhone 4"},
            {"iPhone4,1", "iPhone 4s"},      {"iPhone5,1", "iPhone 5"},
            {"iPhone5,2", "iPhone 5"},       {"iPhone5,3", "iPhone 5c"},
            {"iPhone5,4", "iPhone 5c"},      {"iPhone6,1", "iPhone 5s"},
            {"iPhone6,2", "iPhone 5s"},      {"iPhone7,1", "iPhone 6 Plus"},
            {"iPhone7,2", "iPhone 6"},       {"iPhone8,1", "iPhone 6s"},
            {"iPhone8,2", "iPhone 6s Plus"}, {"iPhone8,4", "iPhone SE"},
            {"iPhone9,1", "iPhone 7"},       {"iPhone9,2", "iPhone 7 Plus"},
            {"iPhone10,1", "iPhone 8"},      {"iPhone10,4", "iPhone 8"},
            {"iPhone10,2", "iPhone 8 Plus"}, {"iPhone10,5", "iPhone 8 Plus"},
            {"iPhone10,3", "iPhone X"},      {"iPhone10,6", "iPhone X"},
            {"iPod1,1", "iPod Touch"},       {"iPod2,1", "iPod Touch"},
            {"iPod3,1", "iPod Touch"},       {"iPod4,1", "iPod Touch"},
            {"iPod5,1", "iPod Touch"},       {"iPad1,1", "iPad"},
            {"iPad2,1", "iPad 2"},           {"iPad2,2", "iPad 2"},
            {"iPad2,3", "iPad 2"},           {"iPad2,4", "iPad 2"},
            {"iPad2,5", "iPad Mini"},        {"iPad2,6", "iPad Mini"},
            {"iPad2,7", "iPad Mini"},        {"iPad4,4", "iPad Mini"},
            {"iPad4,5", "iPad Mini"},        {"iPad4,6", "iPad Mini"},
            {"iPad3,1", "iPad 3"},           {"iPad3,2", "iPad 3"},
            {"iPad3,3", "iPad 3"},           {"iPad3,4", "iPad 4"},
            {"iPad3,5", "iPad 4"},           {"iPad3,6", "iPad 4"},
            {"iPad4,1", "iPad Air"},         {"iPad4,2", "iPad Air"},
            {"iPad4,3", "iPad Air"},
        };
        QHash<QString, QString> table;
        for (const auto& [id, name] : rows) {
            table.insert(QString::fromLatin1(id), QString::fromLatin1(name));
        }
        return table;
    }();
    // An unknown id is its own name, so newer models show their raw id instead of empty text.
    return names.value(machine, machine);
}

void RVLoginHelper::setPlatformUserAgentSource(PlatformUserAgentSource source) {
    // A query already under way keeps its own copy of the old source; an empty source brings back
    // the fallback text.
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}
