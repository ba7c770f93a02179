#include "Domains.h"

void registerAllDomains(CommandRegistry& commands) {
    registerLinkCommands(commands);
    registerContactCommands(commands);
    registerSendCommands(commands);
}
