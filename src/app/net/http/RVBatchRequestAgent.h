/*
 * Keeps started batches alive through one shared registry, which the batches enter and leave
 * themselves.
 */
#pragma once

#include "RVRunningUnits.h"

#include <memory>

class RVBatchRequest;

// Holds the running batches.
class RVBatchRequestAgent {
public:
    static RVBatchRequestAgent& sharedAgent();
    void addBatchRequest(const std::shared_ptr<RVBatchRequest>& request) { m_units.add(request); }
    void removeBatchRequest(const std::shared_ptr<RVBatchRequest>& request) { m_units.remove(request); }
    [[nodiscard]] bool contains(const std::shared_ptr<RVBatchRequest>& request) const {
        return m_units.contains(request);
    }

private:
    // May hold the last reference, so a caller removing a batch needs its own to go on using it.
    RVRunningUnits<RVBatchRequest> m_units;
};
