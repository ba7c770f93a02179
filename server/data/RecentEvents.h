#pragma once

#include <deque>
#include <optional>

// The times of recent events of one kind (clock seconds, in order), for limits such as "once a
// minute" or "ten a day": what is older than asked about is forgotten.
class RecentEvents {
public:
    void add(double at) { m_times.push_back(at); }
    // How many happened after `since`; the older ones are dropped.
    int countAfter(double since) {
        while (!m_times.empty() && m_times.front() <= since) {
            m_times.pop_front();
        }
        return int(m_times.size());
    }
    [[nodiscard]] std::optional<double> last() const {
        return m_times.empty() ? std::nullopt : std::optional<double>(m_times.back());
    }
    [[nodiscard]] bool empty() const { return m_times.empty(); }

private:
    std::deque<double> m_times;
};
