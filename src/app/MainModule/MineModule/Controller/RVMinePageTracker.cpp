/*
 * Issues a ticket for each page request and judges the reply by it. Callers should ask accepts
 * before finish or fail, because those two do not check whether the ticket is stale.
 */
#include "RVMinePageTracker.h"

RVMinePageTracker::RVMinePageTracker(QVariantMap fixedParamers) : m_fixed(std::move(fixedParamers)) {}

QVariantMap RVMinePageTracker::mParamers() const {
    QVariantMap paramers = m_fixed;
    // Written after the fixed parameters, so these two win over fixed ones of the same name.
    paramers.insert(QStringLiteral("limit"), QString::number(kPageSize));
    paramers.insert(QStringLiteral("page"), QString::number(m_page));
    return paramers;
}

std::optional<RVMinePageTracker::Ticket> RVMinePageTracker::begin(bool isAdd) {
    if (!isAdd) {
        m_page = 1;
        ++m_generation;
        // Lets the new list append at once, even if an append of the old one is still out.
        m_appendInFlight.reset();
        return Ticket{m_generation, m_page, false};
    }
    if (m_appendInFlight == m_page) {
        return std::nullopt;
    }
    m_appendInFlight = m_page;
    return Ticket{m_generation, m_page, true};
}

bool RVMinePageTracker::accepts(const Ticket& ticket) const {
    return ticket.generation == m_generation && (!ticket.isAdd || ticket.page == m_page);
}

bool RVMinePageTracker::finish(const Ticket& ticket, int rowCount) {
    endAppend(ticket);
    // A page of more than 19 rows may have a next one.
    const bool full = rowCount > kPageSize - 1;
    if (full) {
        // A full page 2 makes 3 the next page; a short one leaves the number as it is.
        m_page = ticket.page + 1;
    }
    return full;
}

void RVMinePageTracker::fail(const Ticket& ticket) {
    endAppend(ticket);
}

void RVMinePageTracker::endAppend(const Ticket& ticket) {
    if (ticket.isAdd && m_appendInFlight == ticket.page) {
        m_appendInFlight.reset();
    }
}
