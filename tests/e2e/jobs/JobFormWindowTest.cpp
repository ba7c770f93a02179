// The sign-up form through a real window (a private X display with a window manager), with the
// mouse and keys a person uses, on both phones.
#include "JobsFixture.h"
#include "PrivateDesktop.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "FrameTicker.h"
#include "RVFindJobDetailCell.h"
#include "RVFindJobDetailController.h"
#include "RVGradientButton.h"
#include "RVTextField.h"
#include "SoftKeyboard.h"
#include "UIAlertController.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLabel>

#include <cmath>

using namespace testing_support;

namespace {

// Before anything opens the display.
const QString kDesktopError = PrivateDesktop::start();

class JobFormThroughTheWindow : public JobsEndToEnd, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!kDesktopError.isEmpty()) {
            GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
        }
        JobsEndToEnd::SetUp();
    }
    void TearDown() override {
        if (kDesktopError.isEmpty()) {
            JobsEndToEnd::TearDown();
        }
    }
    // The first job's form in an active window, its name typed with the keyboard up.
    RVTextField* editName() {
        openJobsTab(DeviceProfile::named(QString::fromUtf8(GetParam())));
        openJob(0);
        PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(delegate->window()->winId())});
        RVTextField* name = row(0)->contentTextField();
        if (!PrivateDesktop::click(name, name->rect().center()) || !PrivateDesktop::type("zhangwei") ||
            !advanceUntil([&] { return name->text() == "zhangwei" && SoftKeyboard::shared().isVisible(); })) {
            return nullptr;
        }
        advanceFor(1.0); // the keyboard's slide and the form's lift
        return name;
    }
    // With the keyboard up and the years row above the raised button, one click on the row opens
    // its choices and closes the keyboard.
    void expectOneTapOpensTheYearsChoices(RVFindJobDetailCell* years, const char* whenNot, const char* shot) {
        QWidget* window = delegate->window();
        const QRect shown(years->mapTo(window, QPoint(0, 0)), years->size());
        ASSERT_LE(shown.bottom(), detail()->applyBtn()->mapTo(window, QPoint(0, 0)).y())
            << "the drag left the years row under the raised button";
        ASSERT_TRUE(SoftKeyboard::shared().isVisible());
        ASSERT_TRUE(PrivateDesktop::click(years->nameLabel(), years->nameLabel()->rect().center()));
        EXPECT_TRUE(
            advanceUntil([this] { return qobject_cast<UIAlertController*>(presented()) != nullptr; }, 2))
            << whenNot;
        advanceFor(1.0);
        EXPECT_FALSE(SoftKeyboard::shared().isVisible());
        saveScreenshot(window,
                       QStringLiteral("%1-%2").arg(QString::fromUtf8(shot), QString::fromUtf8(GetParam())));
    }
    // Where the form rests once a drag has let go of it.
    double restingOffset() {
        advanceFor(1.5);
        return detail()->listTableView()->contentOffset().y();
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Phones, JobFormThroughTheWindow, ::testing::Values("x", "8"));

// As on a phone, a drag scrolls the form whether it starts on a field or on a row's label, and
// the field being edited keeps the keyboard; a press held still on a field selects its text.
TEST_P(JobFormThroughTheWindow, ADragScrollsTheFormWithTheKeyboardUpAndAPressHeldStillSelects) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVTextField* name = editName();
    ASSERT_NE(name, nullptr);
    const double start = restingOffset();

    const QPoint onName = name->rect().center();
    ASSERT_TRUE(PrivateDesktop::drag(name, onName, onName - QPoint(0, 60)));
    const double afterFieldDrag = restingOffset();
    EXPECT_GT(afterFieldDrag, start + 30) << "the drag from the field did not scroll the form";
    EXPECT_EQ(name->selectedText().toStdString(), "") << "the drag selected text";
    EXPECT_TRUE(name->hasFocus());
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());

    QLabel* label = row(0)->nameLabel();
    const QPoint onLabel = label->rect().center();
    ASSERT_TRUE(PrivateDesktop::drag(label, onLabel, onLabel + QPoint(0, 60)));
    const double afterLabelDrag = restingOffset();
    EXPECT_LT(afterLabelDrag, afterFieldDrag - 30) << "the drag from the label did not scroll the form";
    EXPECT_TRUE(name->hasFocus()) << "the drag from the label ended editing";
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());

    // Held still first, the press is the field's: a drag up from the end of its text (above the
    // field is its start) selects it and leaves the form where it is.
    const QPoint textEnd(name->inputMethodQuery(Qt::ImCursorRectangle).toRect().right(), onName.y());
    ASSERT_TRUE(PrivateDesktop::drag(name, textEnd, textEnd - QPoint(30, 70), [] { advanceFor(1.0); }));
    EXPECT_EQ(name->selectedText().toStdString(), "zhangwei");
    EXPECT_DOUBLE_EQ(restingOffset(), afterLabelDrag);
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
}

// A press held still on a field is the field's whichever way it then moves: to the right it
// selects as it does to the left, and the screen does not swipe back. Only a press that moves at
// once is the back swipe.
TEST_P(JobFormThroughTheWindow, APressHeldStillOnAFieldSelectsInEveryDirectionAndOnlyAQuickOneSwipesBack) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVTextField* name = editName();
    ASSERT_NE(name, nullptr);
    RVFindJobDetailController* form = detail();
    struct Row {
        int field;
        QPoint move;
    };
    const Row rows[] = {{0, {72, 0}}, {1, {64, 6}}, {1, {80, -4}}, {0, {-70, 0}}, {1, {30, 60}}};
    for (const Row& each : rows) {
        // Above the raised button, which the keyboard leaves little room over.
        detail()->listTableView()->scrollToRowAtIndexPath(IndexPath::forRow(each.field, 0),
                                                          UITableViewScrollPosition::None, false);
        advanceFor(0.5);
        RVTextField* field = row(each.field)->contentTextField();
        field->end(false);
        // Within the text, at the side the press moves away from.
        const int textEnd = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().right();
        const QPoint from(each.move.x() > 0 ? 4 : textEnd - 2, field->height() / 2);
        ASSERT_TRUE(PrivateDesktop::drag(field, from, from + each.move, [] { advanceFor(0.8); }))
            << "field " << each.field;
        advanceFor(1.0);
        EXPECT_EQ(detail(), form) << "field " << each.field << " moved by " << each.move.x()
                                  << ": the form swiped back";
        EXPECT_FALSE(stack()->isTransitioning());
        EXPECT_TRUE(field->hasFocus()) << "field " << each.field << " moved by " << each.move.x();
        EXPECT_TRUE(SoftKeyboard::shared().isVisible());
        EXPECT_FALSE(field->selectedText().isEmpty())
            << "field " << each.field << " moved by " << each.move.x() << " selected nothing";
        if (HasFailure()) {
            saveScreenshot(delegate->window(), QStringLiteral("jobs-window-held-press-%1").arg(GetParam()));
            return;
        }
    }
    saveScreenshot(delegate->window(), QStringLiteral("jobs-window-held-press-%1").arg(GetParam()));

    // Moving at once, the same press on the field swipes the form back.
    const QPoint onName = row(0)->contentTextField()->rect().center() - QPoint(60, 0);
    ASSERT_TRUE(PrivateDesktop::drag(row(0)->contentTextField(), onName, onName + QPoint(200, 0)));
    EXPECT_TRUE(advanceUntil([&] {
        return stack()->topViewController() == list() && !stack()->isTransitioning();
    })) << "a quick drag to the right did not swipe back";
}

// After typing the name, the one tap that closes the keyboard is also the tap on what it landed
// on: the years row, brought above the keyboard by a drag as a person does, opens its choices at
// once.
TEST_P(JobFormThroughTheWindow, AFirstTapAfterTypingOpensTheYearsChoices) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVTextField* name = editName();
    ASSERT_NE(name, nullptr);
    QLabel* label = row(0)->nameLabel();
    ASSERT_TRUE(PrivateDesktop::drag(label, label->rect().center(), label->rect().center() - QPoint(0, 150)));
    restingOffset();
    RVFindJobDetailCell* years = row(2);
    ASSERT_NE(years, nullptr);
    ASSERT_NO_FATAL_FAILURE(expectOneTapOpensTheYearsChoices(years, "the first tap only closed the keyboard",
                                                             "jobs-window-years-first-tap"));
}

// A person drags the years row above the keyboard and taps it as the form comes to rest: a glide
// that has slowed to under a point a frame looks still, and the tap is the row's, not a stop.
TEST_P(JobFormThroughTheWindow, ATapAsTheDraggedFormComesToRestOpensTheYearsChoices) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVTextField* name = editName();
    ASSERT_NE(name, nullptr);
    UITableView* table = detail()->listTableView();
    RVFindJobDetailCell* years = row(2);
    ASSERT_NE(years, nullptr);
    QLabel* label = row(0)->nameLabel();
    const double start = table->contentOffset().y();
    // A hand's pace: each step of the drag is followed before the next, a moment apart, so that
    // the release flings the form gently (the steps are eighths of the drag).
    constexpr int kDrag = 80;
    int steps = 0;
    const auto handStep = [&] {
        ++steps;
        advanceUntil([&] { return table->contentOffset().y() >= start + kDrag * steps / 8 - 1; }, 1, 0.005);
        advanceFor(0.06, 0.06);
    };
    ASSERT_TRUE(PrivateDesktop::drag(label, label->rect().center(), label->rect().center() - QPoint(0, kDrag),
                                     {}, handStep));
    ASSERT_TRUE(table->isDecelerating()) << "the drag's release did not fling the form";
    // Frame by frame, to the glide's tail: still moving, by less than a point a frame.
    bool stillTail = false;
    for (int frame = 0; frame < 300 && table->isDecelerating() && !stillTail; ++frame) {
        const double before = table->contentOffset().y();
        advanceFor(FrameTicker::kFrameInterval, FrameTicker::kFrameInterval);
        const double moved = std::abs(table->contentOffset().y() - before);
        stillTail = table->isDecelerating() && moved > 0 && moved < 1.0;
    }
    ASSERT_TRUE(stillTail) << "the glide ended before its still tail";
    ASSERT_LE(table->contentOffset().y(), table->maximumContentOffset().y())
        << "the glide hit the form's end";
    ASSERT_TRUE(years->isVisible() && years->parentWidget());
    ASSERT_NO_FATAL_FAILURE(expectOneTapOpensTheYearsChoices(
        years, "the first tap only stopped the form's glide", "jobs-window-years-tap-at-rest"));
}

// The years' sheet opened by a click with nothing focused: its first choice takes the focus with
// the kit's ring around it (not only the button's faint tint), and Escape gives the focus to the
// row the click opened it from.
TEST_P(JobFormThroughTheWindow, TheYearsSheetOpenedByAClickRingsItsFirstChoiceAndEscapeGoesBackToTheRow) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    openJobsTab(DeviceProfile::named(QString::fromUtf8(GetParam())));
    openJob(0);
    QWidget* window = delegate->window();
    PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(window->winId())});
    RVFindJobDetailCell* years = row(2);
    ASSERT_NE(years, nullptr);
    ASSERT_TRUE(PrivateDesktop::click(years->nameLabel(), years->nameLabel()->rect().center()));
    UIAlertController* sheet = nullptr;
    ASSERT_TRUE(advanceUntil(
        [&] {
            sheet = qobject_cast<UIAlertController*>(presented());
            return sheet && !sheet->isBeingPresented();
        },
        2));
    QAbstractButton* first = sheet->buttonForAction(sheet->actions().first().get());
    EXPECT_EQ(QApplication::focusWidget(), first);
    const QWidget* ring = UIKeyboardNavigation::shared().focusRing();
    ASSERT_NE(ring, nullptr) << "the focused choice has no ring";
    EXPECT_TRUE(ring->geometry().contains(QRect(first->mapTo(window, QPoint(0, 0)), first->size())));
    saveScreenshot(window, QStringLiteral("jobs-window-years-sheet-ring-%1").arg(GetParam()));

    ASSERT_TRUE(PrivateDesktop::xdotool({"key", "Escape"}));
    ASSERT_TRUE(advanceUntil([this] { return presented() == nullptr; }, 3));
    EXPECT_TRUE(advanceUntil([&] { return QApplication::focusWidget() == row(2); }, 2))
        << "the focus is on " << (QApplication::focusWidget() ? "another control" : "nothing");
    saveScreenshot(window, QStringLiteral("jobs-window-years-sheet-escaped-%1").arg(GetParam()));
}
