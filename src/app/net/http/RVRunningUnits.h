#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

// The units (batches, chains) that run now, held strongly so a caller need not keep them.
template <typename Unit> class RVRunningUnits {
public:
    void add(const std::shared_ptr<Unit>& unit) {
        std::lock_guard lock(m_mutex);
        m_units.push_back(unit);
    }
    void remove(const std::shared_ptr<Unit>& unit) {
        std::shared_ptr<Unit> released; // destroyed after the lock is released
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_units.begin(), m_units.end(), unit);
        if (it != m_units.end()) {
            released = std::move(*it);
            m_units.erase(it);
        }
    }
    [[nodiscard]] bool contains(const std::shared_ptr<Unit>& unit) const {
        std::lock_guard lock(m_mutex);
        return std::find(m_units.begin(), m_units.end(), unit) != m_units.end();
    }

private:
    mutable std::mutex m_mutex; // guards m_units
    std::vector<std::shared_ptr<Unit>> m_units;
};
