// The kit's forms used with the keyboard: a list of fields that the keyboard shrinks keeps the
// edited row, Tab goes on past the list's edge, and a field that only shows a pick is no stop.
#include "../core/KitTestHelpers.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A form row with a field, as a sign-up form has.
class FieldCell : public UITableViewCell {
public:
    FieldCell(UITableViewCellStyle style, const QString& id) : UITableViewCell(style, id) {
        field = new QLineEdit(contentView());
        field->setGeometry(90, 7, 200, 30);
    }
    QLineEdit* field;
};

class FieldRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    int numberOfRowsInSection(UITableView*, int) override { return 12; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& path) override {
        auto* cell = static_cast<FieldCell*>(table->dequeueReusableCellWithIdentifier("Field", path));
        cell->field->setPlaceholderText(QStringLiteral("字段%1").arg(path.row));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 44; }
};

// A page holding a form of twelve such rows, the list as tall as given, in the active window.
struct FieldForm {
    explicit FieldForm(int listHeight) : table(UITableViewStyle::Plain, &page) {
        page.resize(375, 600);
        table.registerClass<FieldCell>("Field");
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.setGeometry(0, 0, 375, listHeight);
        page.show();
        QApplication::setActiveWindow(&page);
        testing_support::processEvents();
    }
    QWidget page;
    UITableView table;
    FieldRows rows;
};

} // namespace

// The keyboard coming up shrinks the form above it: the row being edited keeps its field, and
// with it the focus, and is scrolled back into view.
TEST(FormKeyboardTest, TheEditedRowKeepsTheFocusAndComesIntoViewWhenTheFormShrinks) {
    VirtualTimeScope time;
    FieldForm form(560);
    UITableView& table = form.table;

    auto* cell = static_cast<FieldCell*>(table.cellForRowAtIndexPath({0, 10}));
    ASSERT_NE(cell, nullptr);
    QLineEdit* field = cell->field;
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(field->hasFocus());

    table.setGeometry(0, 0, 375, 250); // what the keyboard leaves
    testing_support::processEvents();
    EXPECT_TRUE(field->hasFocus()) << "the field kept the focus";
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 10}), cell);
    const QRect shown(field->mapTo(&table, QPoint(0, 0)), field->size());
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom() + 1, table.height()) << "the field shows inside the smaller form";

    // Scrolled away by hand, the edited row stays made (hidden from view by the clip only).
    table.setContentOffset({0, 0});
    testing_support::processEvents();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(cell->isVisibleTo(&table));
}

// Tab from the last row that shows goes on to the next row of the form, which lay wholly below
// the list's edge, and Shift+Tab comes back; the list ends before the focus leaves it.
TEST(FormKeyboardTest, TabGoesOnToTheRowBelowTheEdgeOfTheList) {
    VirtualTimeScope time;
    UIAccessibility::install();
    FieldForm form(264); // six rows exactly
    UITableView& table = form.table;

    const auto fieldOf = [&](int row) {
        auto* cell = static_cast<FieldCell*>(table.cellForRowAtIndexPath({0, row}));
        return cell ? cell->field : nullptr;
    };
    ASSERT_NE(fieldOf(5), nullptr);
    UIKeyboardNavigation::shared().focus({fieldOf(5), -1});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(fieldOf(6), nullptr) << "the next row was not made";
    EXPECT_EQ(focused, fieldOf(6));
    const QRect shown(focused->mapTo(&table, QPoint(0, 0)), focused->size());
    EXPECT_LE(shown.bottom() + 1, table.height());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), fieldOf(5));

    const QStringList walked = UIAccessibilityAudit::tabWalk(&form.page, 40);
    EXPECT_EQ(walked.filter(QStringLiteral("EditableText")).size(), 12) << walked.join(", ").toStdString();
}

// A field that only shows what its row picks, taking no focus, is no stop of its own.
TEST(FormKeyboardTest, AFieldThatOnlyShowsTheRowsPickIsNoStop) {
    UIAccessibility::install();
    QWidget window;
    window.resize(375, 200);
    auto* pick = new QPushButton(QStringLiteral("导龄"), &window);
    pick->setGeometry(0, 0, 375, 44);
    auto* shown = new QLineEdit(pick);
    shown->setPlaceholderText(QStringLiteral("选择从业年限"));
    shown->setReadOnly(true);
    shown->setFocusPolicy(Qt::NoFocus);
    shown->setGeometry(100, 0, 200, 44);
    auto* typed = new QLineEdit(&window);
    typed->setPlaceholderText(QStringLiteral("姓名"));
    typed->setGeometry(0, 50, 375, 44);
    window.show();
    testing_support::processEvents();
    QStringList stops = UIAccessibilityAudit::tabWalk(&window); // from wherever the walk starts
    stops.sort();
    EXPECT_EQ(stops, (QStringList{"Button '导龄'", "EditableText '姓名'"}));
}
