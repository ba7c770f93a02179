#include "Domains.h"

#include "CommandRegistry.h"

#include "Clock.h"

// Interfaces of the link itself, answered without a signed-in user.
void registerLinkCommands(CommandRegistry& commands) {
    commands.add(
        QStringLiteral("public.ping"),
        [](const CommandRequest& request) {
            return Envelope::ok(QJsonObject{{QStringLiteral("time"), Clock::nowMs() / 1000},
                                            {QStringLiteral("echo"), request.params}});
        },
        false);
}
