/*
 * Scrolls a table of 10000 rows with delegate-given heights to its middle under virtual time, then
 * checks the row's position, its content, the number of widgets and the saved picture. One
 * function gives the line count to both the height and the text, which keeps the two in step.
 */
#include "ListTestSupport.h"
#include "TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace list_tests;

namespace {

// Rows of one, two or three lines of text, as a chat or contact list would have.
class VariedRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Since 7 % 3 is 1 this cycles 1, 2, 3, for heights of 44, 64 and 84; row 5000 has three
    // lines.
    static int lines(int row) { return 1 + (row * 7 % 3); }
    int numberOfRowsInSection(UITableView*, int) override { return 10000; }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& p) override {
        return 24.0 + 20.0 * lines(p.row);
    }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& p) override {
        UITableViewCell* cell = table->dequeueReusableCellWithIdentifier("Varied", p);
        QStringList text;
        for (int i = 0; i < lines(p.row); ++i) {
            text << (i == 0 ? QStringLiteral("第 %1 行").arg(p.row) : QStringLiteral("更多内容 %1").arg(i));
        }
        cell->textLabel()->setWordWrap(true);
        cell->textLabel()->setText(text.join('\n'));
        // Set for both parities, as a reused cell brings along the colour of its former row.
        cell->setBackgroundColor(p.row % 2 ? QColor(0xF7, 0xF9, 0xFC) : QColor(Qt::white));
        return cell;
    }
};

TEST(TableGallery, TenThousandRowsOfVariedHeightsScrolledToTheMiddle) {
    VirtualTimeScope time;
    UITableView table;
    VariedRows rows;
    table.resize(375, 812);
    table.registerClass<UITableViewCell>("Varied");
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.show();
    table.reloadData();
    table.scrollToRowAtIndexPath({0, 5000}, UITableViewScrollPosition::Middle, true);
    // Virtual time enough for the animated scroll to end.
    Clock::advance(1.0);
    const QRectF middle = table.rectForRowAtIndexPath({0, 5000});
    // 406 is half the table's height of 812.
    EXPECT_NEAR(middle.center().y() - table.contentOffset().y(), 406, 1);
    UITableViewCell* cell = table.cellForRowAtIndexPath({0, 5000});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text().split('\n').first(), "第 5000 行");
    EXPECT_EQ(cell->height(), int(rows.heightForRowAtIndexPath(&table, {0, 5000})));
    // Rows average 64 points, so about 13 fill the screen; the rest is allowance for widgets
    // beyond its edges.
    EXPECT_LE(table.rowWidgetCount(), 22);
    const QString path = testing_support::saveScreenshot(&table, "kit-gallery-table-10000-rows");
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
