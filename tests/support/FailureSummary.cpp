/*
 * Keeps the name of the running test and files it with every failed assertion, so that text() can
 * list them later as one block. Both the name and the list are guarded by one mutex. The name is
 * cleared when a test ends, so a failure reported between tests is shown as outside a test.
 */
#include "FailureSummary.h"

#include <sstream>

namespace testing_support {

void FailureSummary::OnTestStart(const ::testing::TestInfo& info) {
    const std::lock_guard lock(m_mutex);
    m_currentTest = std::string(info.test_suite_name()) + "." + info.name();
}

void FailureSummary::OnTestPartResult(const ::testing::TestPartResult& result) {
    if (!result.failed()) {
        return;
    }
    std::string where = result.file_name() ? result.file_name() : "(unknown file)";
    // A negative number means the line is unknown; the place is then the file alone.
    if (result.line_number() >= 0) {
        where += ':';
        where += std::to_string(result.line_number());
    }
    std::string message = result.message() ? result.message() : "";
    // A message of 2000 bytes keeps its first 1500 and gains the mark.
    if (message.size() > kMessageLimit) {
        message.resize(kMessageLimit);
        message += " [...]";
    }
    const std::lock_guard lock(m_mutex);
    m_failures.push_back({m_currentTest, std::move(where), std::move(message)});
}

void FailureSummary::OnTestEnd(const ::testing::TestInfo&) {
    const std::lock_guard lock(m_mutex);
    m_currentTest.clear();
}

std::string FailureSummary::text() const {
    const std::lock_guard lock(m_mutex);
    if (m_failures.empty()) {
        return {};
    }
    std::ostringstream out;
    out << "\n===== " << m_failures.size() << " failed assertion(s) =====\n";
    for (const Failure& failure : m_failures) {
        out << "[" << (failure.test.empty() ? "(outside a test)" : failure.test) << "] " << failure.where
            << "\n"
            << failure.message << "\n";
    }
    out << "===== end of failed assertions =====\n";
    return out.str();
}

} // namespace testing_support
