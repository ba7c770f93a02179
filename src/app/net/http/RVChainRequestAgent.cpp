/*
 * Creates the shared chain agent on first use and never destroys it.
 */
#include "RVChainRequestAgent.h"

#include "RVChainRequest.h"

RVChainRequestAgent& RVChainRequestAgent::sharedAgent() {
    static RVChainRequestAgent* agent = new RVChainRequestAgent();
    return *agent;
}
