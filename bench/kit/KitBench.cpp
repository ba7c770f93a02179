// The budget of the one table engine every list screen uses: a reload of 10,000 rows of
// varied heights, and a full scroll through them with a cell configured per row shown.
//
// The full scroll is also compared with a QListView over the same rows (same texts, same
// heights, a delegate that paints the two texts), both painted at every step. The two are
// measured in pairs, one pair per round, the side that goes first alternating; the closing
// lines give the median and range of both times and of their ratio (table / list).
#include "BenchSpread.h"
#include "Clock.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "WidgetBenchMain.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr double kStep = 406; // half a screen, as a quick flick moves
constexpr int kRounds = 9;

QString rowTitle(int row) {
    return QStringLiteral("第 %1 行").arg(row);
}
QString rowDetail(int row) {
    return QStringLiteral("%1 条消息").arg(row % 17);
}
double rowHeight(int row) {
    return 44.0 + (row * 37 % 5) * 18.0;
}
// The offsets of a scroll from the top to the bottom, kStep apart, the last one the bottom itself.
std::vector<double> scrollSteps(double end) {
    std::vector<double> steps;
    for (double y = 0; y < end; y += kStep) {
        steps.push_back(y);
    }
    steps.push_back(end);
    return steps;
}

class BenchRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int configured = 0;
    int numberOfRowsInSection(UITableView*, int) override { return kRows; }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& p) override { return rowHeight(p.row); }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& p) override {
        ++configured;
        UITableViewCell* cell = table->dequeueReusableCellWithIdentifier("Bench", p);
        cell->textLabel()->setText(rowTitle(p.row));
        cell->detailTextLabel()->setText(rowDetail(p.row));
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
    if (f.table.numberOfRowsInSection(0) != kRows) {
        state.SkipWithError("the table does not hold every row");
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
    bool reachedTheLastRow = true;
    for (auto _ : state) {
        f.rows.configured = 0;
        for (const double y : scrollSteps(end)) {
            f.table.setContentOffset({0, y});
        }
        reachedTheLastRow =
            reachedTheLastRow && f.table.indexPathsForVisibleRows().contains(IndexPath::forRow(kRows - 1, 0));
        f.table.setContentOffset({0, 0});
        configuredRows += f.rows.configured;
    }
    if (!reachedTheLastRow || configuredRows == 0) {
        state.SkipWithError("the scroll did not show the rows down to the last");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["rows_configured"] =
        benchmark::Counter(double(configuredRows) / double(state.iterations()));
    state.counters["ns_per_row"] = benchmark::Counter(
        double(state.iterations() * kRows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableFullScroll)->Unit(benchmark::kMillisecond);

// The same rows for Qt's own list view.
class ListRows : public QAbstractListModel {
public:
    static constexpr int kDetailRole = Qt::UserRole + 1;
    [[nodiscard]] int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kRows;
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        switch (role) {
        case Qt::DisplayRole:
            return rowTitle(index.row());
        case kDetailRole:
            return rowDetail(index.row());
        case Qt::SizeHintRole:
            return QSize(375, int(rowHeight(index.row())));
        default:
            return {};
        }
    }
};

// Paints a row as a subtitle cell looks: title above, detail below, a separator line.
class TwoLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        painter->drawText(r.adjusted(15, 0, -15, -r.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString());
        painter->drawText(r.adjusted(15, r.height() / 2, -15, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(ListRows::kDetailRole).toString());
        painter->fillRect(QRect(r.left() + 15, r.bottom(), r.width() - 15, 1), QColor(0xE5, 0xE5, 0xE5));
    }
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return index.data(Qt::SizeHintRole).toSize();
    }
};

struct ListFixture {
    QListView list;
    ListRows rows;
    TwoLineDelegate delegate;
    ListFixture() {
        list.resize(375, 812);
        list.setFrameShape(QFrame::NoFrame);
        list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setItemDelegate(&delegate);
        list.setModel(&rows);
        list.show();
        list.doItemsLayout();
        QApplication::processEvents();
    }
};

// Seconds for one scroll from the top to the bottom, painting the window at every step.
double paintedScroll(Fixture& f) {
    const double end = f.table.maximumContentOffset().y();
    QElapsedTimer timer;
    timer.start();
    for (const double y : scrollSteps(end)) {
        f.table.setContentOffset({0, y});
        f.table.repaint();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    f.table.setContentOffset({0, 0});
    return seconds;
}

double paintedScroll(ListFixture& f) {
    QScrollBar* bar = f.list.verticalScrollBar();
    const int end = bar->maximum();
    QElapsedTimer timer;
    timer.start();
    for (const double y : scrollSteps(end)) {
        bar->setValue(int(y));
        f.list.repaint();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    bar->setValue(0);
    return seconds;
}

struct Round {
    double table = 0; // seconds per full scroll
    double list = 0;
    [[nodiscard]] double ratio() const { return table / list; }
};
std::vector<Round> g_rounds;

// Reported time per round is the table's; the list's time and the ratio are counters.
void BM_TableAgainstListViewFullScroll(benchmark::State& state) {
    Fixture table;
    ListFixture list;
    if (list.list.verticalScrollBar()->maximum() + 1 < int(table.table.maximumContentOffset().y())) {
        state.SkipWithError("the two do not hold the same rows");
        return;
    }
    // One pair that is not counted: every row widget and glyph the scroll needs exists after it.
    paintedScroll(table);
    paintedScroll(list);
    for (auto _ : state) {
        const bool tableFirst = g_rounds.size() % 2 == 0;
        Round round;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == tableFirst) {
                round.table = paintedScroll(table);
            } else {
                round.list = paintedScroll(list);
            }
        }
        g_rounds.push_back(round);
        state.SetIterationTime(round.table);
        state.counters["list_ms"] += round.list * 1e3;
        state.counters["ratio"] += round.ratio();
    }
    state.counters["list_ms"] /= double(state.iterations());
    state.counters["ratio"] /= double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TableAgainstListViewFullScroll)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kRounds);

void printSummary() {
    if (g_rounds.empty()) {
        return;
    }
    std::vector<double> table;
    std::vector<double> list;
    std::vector<double> ratio;
    for (const Round& round : g_rounds) {
        table.push_back(round.table * 1e3);
        list.push_back(round.list * 1e3);
        ratio.push_back(round.ratio());
    }
    const BenchSpread t = BenchSpread::of(table);
    const BenchSpread l = BenchSpread::of(list);
    const BenchSpread r = BenchSpread::of(ratio);
    std::printf("painted full scroll of %d rows, %zu paired rounds:\n", kRows, g_rounds.size());
    std::printf("  kit table %.1f ms (range %.1f-%.1f), QListView %.1f ms (range %.1f-%.1f)\n", t.median,
                t.low, t.high, l.median, l.low, l.high);
    std::printf("  ratio table/list: median %.2fx (range %.2f-%.2f)\n", r.median, r.low, r.high);
}

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, printSummary);
}
