#pragma once

#include <QVariantMap>

#include <optional>

// The page bookkeeping of a paged list: the parameters it sends ("limit" "20", "page" the next
// page from "1", plus its own fixed ones), and which replies still count. A reload (first
// load, pull-down, retry) starts a new generation, so the answer of an older request that comes
// late never replaces or extends newer rows; an append asks for the next page once at a time,
// and its answer counts only while that page is still the next one, so a page is never listed
// twice.
class RVMinePageTracker {
public:
    struct Ticket {
        quint64 generation = 0;
        int page = 1;
        bool isAdd = false;
    };

    static constexpr int kPageSize = 20;

    explicit RVMinePageTracker(QVariantMap fixedParamers = {});

    // What the next request sends.
    [[nodiscard]] QVariantMap mParamers() const;
    [[nodiscard]] int nextPage() const { return m_page; }

    // Starts a request. A reload asks for page 1; an append for the next page, or nothing
    // (nullopt) while an append of that page is already out.
    [[nodiscard]] std::optional<Ticket> begin(bool isAdd);
    // Whether the reply to the ticket may change the list.
    [[nodiscard]] bool accepts(const Ticket& ticket) const;
    // A counted success of rowCount rows; true when the page was full (the next page exists).
    bool finish(const Ticket& ticket, int rowCount);
    // A counted failure: the same page is asked again next time.
    void fail(const Ticket& ticket);

private:
    void endAppend(const Ticket& ticket);

    QVariantMap m_fixed;
    int m_page = 1;
    quint64 m_generation = 0;
    std::optional<int> m_appendInFlight;
};
