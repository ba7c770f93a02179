/*
 * Fills one registry by handing it to each domain's register function in turn; the send commands
 * are added with their default quota, since none is passed here.
 */
#include "Domains.h"

void registerAllDomains(CommandRegistry& commands) {
    registerLinkCommands(commands);
    registerContactCommands(commands);
    registerMessageCommands(commands);
    registerSendCommands(commands);
    registerLoginCommands(commands);
    registerAccountCommands(commands);
    registerPublicCommands(commands);
    registerJobCommands(commands);
    registerEarningsCommands(commands);
    registerGoodsCommands(commands);
    registerProfileCommands(commands);
    registerLogPullCommands(commands);
}
