#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

// Collects every failed assertion of the run, to repeat them in one short block after all other
// output: a CI report that keeps only the head and tail of a long, log-heavy output still shows
// what failed and where.
class FailureSummary : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestPartResult(const ::testing::TestPartResult& result) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;

    // The block ("" when nothing failed).
    [[nodiscard]] std::string text() const;

    // Longest message kept per assertion; the full one is in the output above.
    static constexpr std::size_t kMessageLimit = 1500;

private:
    struct Failure {
        std::string test;
        std::string where;
        std::string message;
    };
    mutable std::mutex m_mutex; // assertions may fail on worker threads
    std::string m_currentTest;
    std::vector<Failure> m_failures;
};

} // namespace testing_support
