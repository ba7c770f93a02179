#pragma once

#include <algorithm>
#include <vector>

// The lowest, median and highest of figures measured in rounds, so a busy machine shows as a
// wide range instead of moving one number.
struct BenchSpread {
    double low = 0;
    double median = 0;
    double high = 0;

    [[nodiscard]] static BenchSpread of(std::vector<double> values) {
        if (values.empty()) {
            return {};
        }
        std::sort(values.begin(), values.end());
        const size_t middle = values.size() / 2;
        const double median =
            values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
        return {values.front(), median, values.back()};
    }
};
