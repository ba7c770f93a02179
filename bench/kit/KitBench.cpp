// The budget of the one table engine every list screen uses: a reload of 10,000 rows of
// varied heights, and a full scroll through them with a cell configured per row shown.
#include "Clock.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

class BenchRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int configured = 0;
    int numberOfRowsInSection(UITableView*, int) override { return kRows; }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& p) override {
        return 44.0 + (p.row * 37 % 5) * 18.0;
    }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& p) override {
        ++configured;
        UITableViewCell* cell = table->dequeueReusableCellWithIdentifier("Bench", p);
        cell->textLabel()->setText(QStringLiteral("第 %1 行").arg(p.row));
        cell->detailTextLabel()->setText(QStringLiteral("%1 条消息").arg(p.row % 17));
        return cell;
    }
};

struct Fixture {
    UITableView table;
    BenchRows rows;
    Fixture() {
        table.resize(375, 812);
        table.registerClass("Bench", [](const QString& id) {
            return new UITableViewCell(UITableViewCellStyle::Subtitle, id);
        });
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.show();
        table.reloadData();
    }
};

void BM_TableReloadData(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.table.reloadData();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations() * kRows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableReloadData)->Unit(benchmark::kMillisecond);

// Half a screen per step, as a quick flick moves, from the top to the bottom.
void BM_TableFullScroll(benchmark::State& state) {
    Fixture f;
    const double end = f.table.maximumContentOffset().y();
    int configuredRows = 0;
    for (auto _ : state) {
        f.rows.configured = 0;
        for (double y = 0; y <= end; y += 406) {
            f.table.setContentOffset({0, y});
        }
        f.table.setContentOffset({0, 0});
        configuredRows += f.rows.configured;
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["rows_configured"] =
        benchmark::Counter(double(configuredRows) / double(state.iterations()));
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations() * kRows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableFullScroll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
