/*
 * Tags come from one rising counter, so a reply is judged by comparing its tag with the latest of
 * its kind. A begin call marks its request as in flight and hands it out; the caller passes the
 * same request back to finish, which clears the mark and, on success, moves the page on.
 */
#include "RVPagedListLoader.h"

RVPagedListLoader::Request RVPagedListLoader::beginFirstPage() {
    m_generation = ++m_lastTag;
    m_firstInFlight = true;
    m_nextInFlight = false;
    return Request{m_generation, 1, false};
}

std::optional<RVPagedListLoader::Request> RVPagedListLoader::beginNextPage() {
    // Generation 0 means that no first page was ever asked for.
    if (!m_hasMore || isLoading() || m_generation == 0) {
        return std::nullopt;
    }
    m_nextInFlight = true;
    m_nextTag = ++m_lastTag;
    return Request{m_nextTag, m_nextPage, true};
}

bool RVPagedListLoader::isCurrent(const Request& request) const {
    if (request.isAdd) {
        return m_nextInFlight && request.tag == m_nextTag && request.tag > m_generation;
    }
    return m_firstInFlight && request.tag == m_generation;
}

bool RVPagedListLoader::finish(const Request& request, bool success, int rowCount) {
    if (!isCurrent(request)) {
        return false;
    }
    if (request.isAdd) {
        m_nextInFlight = false;
    } else {
        m_firstInFlight = false;
    }
    if (!success) {
        return true;
    }
    // With a page size of 20, 20 rows keep the list open and 19 end it; a last page that is
    // exactly full costs one further, empty request.
    m_hasMore = rowCount >= m_pageSize;
    m_nextPage = request.page + 1;
    return true;
}

QVariantMap RVPagedListLoader::parameters(const QVariantMap& base, const Request& request) const {
    QVariantMap parameters = base;
    parameters.insert(QStringLiteral("limit"), QString::number(m_pageSize));
    parameters.insert(QStringLiteral("page"), QString::number(request.page));
    return parameters;
}
