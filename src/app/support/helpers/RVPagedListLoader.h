#pragma once

#include <QVariantMap>

#include <optional>

// The paging state of a list that asks for its rows a page at a time, pages counted from 1:
// which page to ask for next, whether more may come, and which replies are still wanted.
//
// Every request is tagged. A first-page request (load, pull-down, retry, new sort) supersedes
// every request before it, so a late next page never lands on rows that a pull-down replaced,
// and an older first page never overwrites a newer one. Each reply counts once. A next page is
// asked for only while no other request runs: the footer and the preload cannot ask for one page
// twice, and no page is added before the first page that restarts the numbering has come back.
// After a failure the same page may be asked for again.
class RVPagedListLoader {
public:
    struct Request {
        quint64 tag = 0;
        int page = 1;
        bool isAdd = false; // a next page, appended to the rows
    };

    explicit RVPagedListLoader(int pageSize = kDefaultPageSize) : m_pageSize(pageSize) {}

    // Page 1, replacing the rows; drops the wish for any earlier reply.
    Request beginFirstPage();
    // The next page, or nothing while no more pages are known or any request is on its way.
    std::optional<Request> beginNextPage();

    // Whether the reply to this request should still be shown.
    [[nodiscard]] bool isCurrent(const Request& request) const;
    // Records a current reply: rowCount rows came back (ignored on failure). Returns false, and
    // changes nothing, for a stale reply.
    bool finish(const Request& request, bool success, int rowCount);

    // A full page came back last: a footer may ask for more.
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] int nextPage() const { return m_nextPage; }
    [[nodiscard]] int pageSize() const { return m_pageSize; }
    [[nodiscard]] bool isLoadingNextPage() const { return m_nextInFlight; }
    [[nodiscard]] bool isLoadingFirstPage() const { return m_firstInFlight; }
    [[nodiscard]] bool isLoading() const { return m_firstInFlight || m_nextInFlight; }

    // The parameters with "limit" and "page" of the request (as texts).
    [[nodiscard]] QVariantMap parameters(const QVariantMap& base, const Request& request) const;

    static constexpr int kDefaultPageSize = 20;

private:
    int m_pageSize;
    quint64 m_lastTag = 0;
    quint64 m_generation = 0; // tag of the first-page request the rows belong to
    int m_nextPage = 1;
    bool m_hasMore = false;
    bool m_firstInFlight = false;
    bool m_nextInFlight = false;
    quint64 m_nextTag = 0;
};
