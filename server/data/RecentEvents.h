#pragma once

#include <algorithm>
#include <optional>
#include <vector>

// The times of recent events of one kind (clock seconds, in order), for limits such as "once a
// minute" or "ten a day": what is older than asked about is forgotten. A vector, not a deque:
// tables keep one for every phone a caller names, and a deque's first block alone is 512 bytes.
class RecentEvents {
public:
    void add(double at) { m_times.push_back(at); }
    // How many happened after `since`; the older ones are dropped.
    int countAfter(double since) {
        m_times.erase(m_times.begin(), std::find_if(m_times.begin(), m_times.end(),
                                                    [since](double at) { return at > since; }));
        return int(m_times.size());
    }
    [[nodiscard]] std::optional<double> last() const {
        return m_times.empty() ? std::nullopt : std::optional<double>(m_times.back());
    }
    [[nodiscard]] bool empty() const { return m_times.empty(); }

private:
    std::vector<double> m_times;
};
