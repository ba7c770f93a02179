#include "Domains.h"

void registerAllDomains(CommandRegistry& commands) {
    registerLinkCommands(commands);
    registerSendCommands(commands);
}
