#pragma once

// Two sides of a comparison measured in pairs, one pair per round, on a machine that other work
// may be slowing down at any moment: the ratio is taken within each pair, so a busy stretch
// slows both sides of the pair alike, and the summary gives the low, median and high over the
// rounds rather than one figure that a single stall can move.

#include "BenchSpread.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class PairedRounds {
public:
    using Spread = BenchSpread;

    // ratioName names first/second, e.g. "link/bare".
    PairedRounds(std::string first, std::string second, std::string unit, std::string ratioName)
        : m_first(std::move(first)), m_second(std::move(second)), m_unit(std::move(unit)),
          m_ratioName(std::move(ratioName)) {}

    // Rates of one round (items per second), first side and second side.
    void add(double firstRate, double secondRate) { m_rounds.push_back({firstRate, secondRate}); }

    [[nodiscard]] bool empty() const { return m_rounds.empty(); }
    [[nodiscard]] size_t size() const { return m_rounds.size(); }
    [[nodiscard]] double lastRatio() const { return m_rounds.back().first / m_rounds.back().second; }

    [[nodiscard]] Spread firstRates() const {
        return spread([](const Round& r) { return r.first; });
    }
    [[nodiscard]] Spread secondRates() const {
        return spread([](const Round& r) { return r.second; });
    }
    [[nodiscard]] Spread ratios() const {
        return spread([](const Round& r) { return r.first / r.second; });
    }

    // Every round, then low / median / high of both rates and of the ratio.
    void print(const char* title) const {
        if (m_rounds.empty()) {
            return;
        }
        std::printf("%s, %zu paired rounds:\n", title, m_rounds.size());
        for (size_t i = 0; i < m_rounds.size(); ++i) {
            std::printf("  round %2zu: %s %.0f, %s %.0f %s, ratio %.2f\n", i + 1, m_first.c_str(),
                        m_rounds[i].first, m_second.c_str(), m_rounds[i].second, m_unit.c_str(),
                        m_rounds[i].first / m_rounds[i].second);
        }
        const Spread a = firstRates();
        const Spread b = secondRates();
        const Spread r = ratios();
        std::printf("  low / median / high:\n");
        std::printf("    %-22s %10.0f / %10.0f / %10.0f %s\n", m_first.c_str(), a.low, a.median, a.high,
                    m_unit.c_str());
        std::printf("    %-22s %10.0f / %10.0f / %10.0f %s\n", m_second.c_str(), b.low, b.median, b.high,
                    m_unit.c_str());
        std::printf("    ratio %-16s %10.2f / %10.2f / %10.2f\n", m_ratioName.c_str(), r.low, r.median,
                    r.high);
    }

private:
    struct Round {
        double first = 0;
        double second = 0;
    };

    template <typename Of> [[nodiscard]] Spread spread(Of of) const {
        std::vector<double> values;
        values.reserve(m_rounds.size());
        for (const Round& round : m_rounds) {
            values.push_back(of(round));
        }
        return BenchSpread::of(std::move(values));
    }

    std::string m_first;
    std::string m_second;
    std::string m_unit;
    std::string m_ratioName;
    std::vector<Round> m_rounds;
};
