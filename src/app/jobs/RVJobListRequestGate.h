#pragma once

#include <QtGlobal>

#include <optional>

// Tags the requests of a paged list so that only the reply to the latest one is used. A first
// page (pull-down, retry) is always sent and makes every earlier request stale, so a late
// further page never lands after the rows were replaced. A further page is refused while any
// request runs: the footer and the preload cannot ask for one page twice, and no page is added
// before the first page that restarts the numbering has come back.
class RVJobListRequestGate {
public:
    struct Ticket {
        quint64 generation = 0;
        bool isAdd = false;
    };

    // A ticket for a request about to be sent, or nullopt when it must not be sent.
    [[nodiscard]] std::optional<Ticket> begin(bool isAdd);
    // True when the reply belongs to the latest request (which then no longer runs); a stale
    // reply answers false and must be dropped.
    [[nodiscard]] bool finish(const Ticket& ticket);
    [[nodiscard]] bool isLoading() const { return m_loading; }

private:
    quint64 m_generation = 0;
    bool m_loading = false;
};
