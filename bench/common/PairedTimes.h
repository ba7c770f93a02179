#pragma once

// Two sides of a comparison measured as figures where less is better (a time, a frame time, a
// resident size), one pair per round, the side that goes first alternating: the ratio is taken
// within each round, so a busy stretch of the machine moves both sides of a pair alike. Prints
// every round, then the low / median / high of both figures and of their ratio.

#include "BenchSpread.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class PairedTimes {
public:
    // ratioName names first/second, e.g. "100k/20".
    PairedTimes(std::string first, std::string second, std::string unit, std::string ratioName)
        : m_first(std::move(first)), m_second(std::move(second)), m_unit(std::move(unit)),
          m_ratioName(std::move(ratioName)) {}

    void add(double first, double second) { m_rounds.push_back({first, second}); }

    [[nodiscard]] size_t size() const { return m_rounds.size(); }
    // Whether the first side goes first in the next round.
    [[nodiscard]] bool firstGoesFirst() const { return m_rounds.size() % 2 == 0; }
    [[nodiscard]] double lastRatio() const { return m_rounds.back().first / m_rounds.back().second; }
    [[nodiscard]] BenchSpread ratios() const {
        std::vector<double> values;
        for (const Round& r : m_rounds) {
            values.push_back(r.first / r.second);
        }
        return BenchSpread::of(std::move(values));
    }

    void print(const char* title) const {
        if (m_rounds.empty()) {
            return;
        }
        std::printf("%s, %zu paired rounds:\n", title, m_rounds.size());
        for (size_t i = 0; i < m_rounds.size(); ++i) {
            std::printf("  round %2zu: %s %.2f, %s %.2f %s, ratio %.2f\n", i + 1, m_first.c_str(),
                        m_rounds[i].first, m_second.c_str(), m_rounds[i].second, m_unit.c_str(),
                        m_rounds[i].first / m_rounds[i].second);
        }
        std::vector<double> firsts;
        std::vector<double> seconds;
        for (const Round& r : m_rounds) {
            firsts.push_back(r.first);
            seconds.push_back(r.second);
        }
        const BenchSpread a = BenchSpread::of(firsts);
        const BenchSpread b = BenchSpread::of(seconds);
        const BenchSpread r = ratios();
        std::printf("  low / median / high:\n");
        std::printf("    %-24s %9.2f / %9.2f / %9.2f %s\n", m_first.c_str(), a.low, a.median, a.high,
                    m_unit.c_str());
        std::printf("    %-24s %9.2f / %9.2f / %9.2f %s\n", m_second.c_str(), b.low, b.median, b.high,
                    m_unit.c_str());
        std::printf("    ratio %-18s %9.2f / %9.2f / %9.2f\n", m_ratioName.c_str(), r.low, r.median, r.high);
        std::fflush(stdout);
    }

private:
    struct Round {
        double first = 0;
        double second = 0;
    };
    std::string m_first;
    std::string m_second;
    std::string m_unit;
    std::string m_ratioName;
    std::vector<Round> m_rounds;
};
