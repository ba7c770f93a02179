#include "Domains.h"

#include "CommandRegistry.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>

namespace {

// The offered update, from the "app_version" table (set through /control/version); "0" (no
// update) when nothing was set.
Envelope newVersion(const CommandRequest& request) {
    const QJsonArray rows = request.context.store.table(str("app_version"));
    const QJsonObject offer = rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    QJsonObject data;
    for (const char* key : {"is_renewal", "version", "content", "url"}) {
        data.insert(str(key), offer.value(str(key)).toString());
    }
    if (data.value(str("is_renewal")).toString().isEmpty()) {
        data.insert(str("is_renewal"), str("0"));
    }
    return Envelope::ok(data);
}

// The launch advertisements, from the "splash" table (none in the seeds).
Envelope splashScreen(const CommandRequest& request) {
    return Envelope::ok(QJsonObject{{str("list"), request.context.store.table(str("splash"))}});
}

} // namespace

void registerPublicCommands(CommandRegistry& commands) {
    commands.add(str("public.getNewVersion"), newVersion, false);
    commands.add(str("public.getSplashScreenNew"), splashScreen, false);
}
