#pragma once

// How every benchmark program runs its benchmarks: a figure of work that was not done must never
// read as a measure. A benchmark checks that it did the work it names (every message stored,
// every request answered, every row read) and says so with state.SkipWithError when it did not;
// the program then ends with status 1, as it does when no benchmark ran or one ran no iteration.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace checked_benchmarks {

// Hands every report on to the display reporter the command line chose (--benchmark_format) and
// keeps the runs that did not do their work.
class WorkCheckingReporter : public benchmark::BenchmarkReporter {
public:
    // Google Benchmark keeps the default display reporter for the whole process.
    WorkCheckingReporter() : m_display(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return m_display->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                m_undone.push_back(run.benchmark_name() + ": " + run.error_message);
            } else if (run.run_type == Run::RT_Iteration && run.iterations == 0) {
                m_undone.push_back(run.benchmark_name() + ": no iteration ran");
            }
        }
        m_display->ReportRuns(runs);
    }
    void Finalize() override { m_display->Finalize(); }

    [[nodiscard]] const std::vector<std::string>& undone() const { return m_undone; }

private:
    benchmark::BenchmarkReporter* m_display;
    std::vector<std::string> m_undone;
};

// Runs the benchmarks the command line names (Initialize, the run, Shutdown) and answers the
// program's exit status: 1, naming them on stderr, when none matched or one did not do its work.
inline int run(int* argc, char** argv) {
    const char* slash = std::strrchr(argv[0], '/');
    const std::string program = slash ? slash + 1 : argv[0];
    benchmark::Initialize(argc, argv);
    WorkCheckingReporter reporter;
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (matched == 0) {
        std::fprintf(stderr, "%s: no benchmark matched\n", program.c_str());
        return 1;
    }
    for (const std::string& undone : reporter.undone()) {
        std::fprintf(stderr, "%s: did not do its work: %s\n", program.c_str(), undone.c_str());
    }
    return reporter.undone().empty() ? 0 : 1;
}

} // namespace checked_benchmarks
