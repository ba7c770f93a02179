/*
 * Keeps started chains alive through one shared registry, which the chains enter and leave
 * themselves.
 */
#pragma once

#include "RVRunningUnits.h"

#include <memory>

class RVChainRequest;

// Holds the running chains.
class RVChainRequestAgent {
public:
    static RVChainRequestAgent& sharedAgent();
    void addChainRequest(const std::shared_ptr<RVChainRequest>& request) { m_units.add(request); }
    void removeChainRequest(const std::shared_ptr<RVChainRequest>& request) { m_units.remove(request); }
    [[nodiscard]] bool contains(const std::shared_ptr<RVChainRequest>& request) const {
        return m_units.contains(request);
    }

private:
    // May hold the last reference, so a caller removing a chain needs its own to go on using it.
    RVRunningUnits<RVChainRequest> m_units;
};
