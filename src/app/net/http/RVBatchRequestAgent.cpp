/*
 * Creates the shared batch agent on first use and never destroys it.
 */
#include "RVBatchRequestAgent.h"

#include "RVBatchRequest.h"

RVBatchRequestAgent& RVBatchRequestAgent::sharedAgent() {
    static RVBatchRequestAgent* agent = new RVBatchRequestAgent();
    return *agent;
}
