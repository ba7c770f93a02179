#include "RVJobListRequestGate.h"

std::optional<RVJobListRequestGate::Ticket> RVJobListRequestGate::begin(bool isAdd) {
    if (isAdd && m_loading) {
        return std::nullopt;
    }
    m_loading = true;
    return Ticket{++m_generation, isAdd};
}

bool RVJobListRequestGate::finish(const Ticket& ticket) {
    if (!m_loading || ticket.generation != m_generation) {
        return false;
    }
    m_loading = false;
    return true;
}
