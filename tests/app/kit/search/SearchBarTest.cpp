/*
 * Types into a real search bar in an active window and compares what it reports with expected
 * lists. Input comes in three ways: key clicks, hand-made input method events and taps on the soft
 * keyboard. Reports arrive through a delegate or through blocks, and both are recorded as strings,
 * so one comparison checks content, number and order. A second field takes the focus at the start,
 * so each test begins editing itself.
 */
#include "Clock.h"
#include "RVSearchBarView.h"
#include "RVSearchBarViewDelegate.h"
#include "SoftKeyboard.h"
#include "TestSupport.h"
#include "TypedText.h"
#include "UIColorXXKit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Writes each callback into one list, in the order they arrive. Changes carry their text after
// "change:", so a report with the wrong text fails as clearly as a missing one.
struct RecordingDelegate : RVSearchBarViewDelegate {
    QStringList events;
    void rvSearchBarViewTextDidBeginEditing(RVSearchBarView*) override { events << "begin"; }
    void rvSearchBarViewTextDidEndEditing(RVSearchBarView*) override { events << "end"; }
    void rvSearchBarViewTextDidChange(RVSearchBarView*, const QString& text) override {
        events << "change:" + text;
    }
    void rvSearchBarViewDidClickDone(RVSearchBarView*) override { events << "done"; }
};

// Imitates one step of an input method: preedit is the text still being composed, commit the text
// that becomes final. sendEvent delivers at once, so the result can be checked on the next line.
void sendInputMethod(QWidget* widget, const QString& preedit, const QString& commit) {
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty()) {
        // Puts a visible cursor behind the composed text, as input methods do while typing. An
        // empty preedit needs none and ends the composition.
        attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(preedit.size()), 1);
    }
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    QApplication::sendEvent(widget, &event);
}

class SearchBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(375, 60);
        bar = new RVSearchBarView(&window);
        bar->setGeometry(0, 8, 375, 44);
        other = new QLineEdit(&window);
        // Tiny and in the corner, clear of the bar. It exists to hold the focus and to take it
        // away from the bar.
        other->setGeometry(0, 0, 10, 5);
        window.show();
        window.activateWindow();
        // Focus changes reach the fields only in an active window. If activation fails, nothing
        // after it would mean anything, so the setup stops here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }
    QWidget window;
    RVSearchBarView* bar = nullptr;
    QLineEdit* other = nullptr;
    RecordingDelegate delegate;
    // Collects what the blocks report. The blocks capture the fixture, so they can append from
    // inside a callback.
    QStringList blocks;
};

} // namespace

TEST_F(SearchBarTest, ComposingPinyinReportsNothingUntilTheCharacterIsCommitted) {
    bar->setBarDelegate(&delegate);
    bar->setTextDidChangedBlock([this](const QString& text) { blocks << text; });
    bar->inputViewBecomeFirstResponder();
    QLineEdit* field = bar->inputView();
    // Two composing steps of one syllable: "n" grows to "ni". Neither is final text, so the block
    // stays silent until the commit replaces them.
    sendInputMethod(field, "n", "");
    sendInputMethod(field, "ni", "");
    EXPECT_TRUE(bar->isComposing());
    EXPECT_EQ(blocks, QStringList());
    sendInputMethod(field, "", "你");
    EXPECT_EQ(blocks, QStringList({"你"}));
    // A commit that starts the next syllable at once waits for that syllable too.
    sendInputMethod(field, "h", "好");
    EXPECT_EQ(blocks, QStringList({"你"}));
    // Drops the open syllable "h" without committing it. The field then holds 你好, and the next key
    // reports that together with its own letter as one change, 你好a.
    sendInputMethod(field, "", "");
    QTest::keyClicks(field, "a");
    EXPECT_EQ(blocks, QStringList({"你", "你好a"}));
    EXPECT_EQ(delegate.events, QStringList({"begin", "change:你", "change:你好a"}));
    // The delegate member is destroyed before the window that owns the bar, so the bar must let go
    // of it here; a late end-of-editing report would otherwise reach a dead object.
    bar->setBarDelegate(nullptr);
}

TEST_F(SearchBarTest, SearchKeyOnEmptyTextKeepsTheKeyboard) {
    bar->setTextDidClickDoneBlock([this](const QString& text) { blocks << "done:" + text; });
    bar->inputViewBecomeFirstResponder();
    // Return on an empty field neither searches nor gives up the focus. With text in it the same
    // key does both.
    QTest::keyClick(bar->inputView(), Qt::Key_Return);
    EXPECT_TRUE(bar->inputView()->hasFocus());
    EXPECT_EQ(blocks, QStringList());
    QTest::keyClicks(bar->inputView(), "zhang");
    QTest::keyClick(bar->inputView(), Qt::Key_Return);
    EXPECT_FALSE(bar->inputView()->hasFocus());
    EXPECT_EQ(blocks, QStringList({"done:zhang"}));
}

// The soft keyboard's return key reads 搜索 for the bar's field, and a tap on it searches.
TEST_F(SearchBarTest, TheSoftKeyboardsReturnKeyReadsSearchAndSearches) {
    VirtualTimeScope time;
    SoftKeyboard::shared(); // follows the focus from now on, as from start-up
    bar->setTextDidClickDoneBlock([this](const QString& text) { blocks << "done:" + text; });
    bar->inputViewBecomeFirstResponder();
    // Gives the keyboard time to appear after the focus change; it must be up before its keys can
    // be found and tapped.
    Clock::advance(1.0);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(testing_support::softReturnKeyCaption(), QStringLiteral("搜索"));
    for (const char* key : {"l", "i"}) {
        ASSERT_TRUE(testing_support::tapSoftKey(QString::fromUtf8(key)));
    }
    ASSERT_TRUE(testing_support::tapSoftKey(QStringLiteral("搜索")));
    EXPECT_EQ(blocks, QStringList({"done:li"}));
    Clock::advance(1.0);
}

TEST_F(SearchBarTest, BlocksRunWithoutADelegateAndSetTextIsNotAnEdit) {
    bar->setTextDidBeginEditingBlock([this](const QString& t) { blocks << "begin:" + t; });
    bar->setTextDidEndEditingBlock([this](const QString& t) { blocks << "end:" + t; });
    bar->setTextDidChangedBlock([this](const QString& t) { blocks << "change:" + t; });
    // Set from code before editing starts, so it must leave no change entry. The text still shows
    // up in the later entries: begin gets 预设, and the typed x makes it 预设x.
    bar->setText("预设");
    bar->inputViewBecomeFirstResponder();
    QTest::keyClicks(bar->inputView(), "x");
    // Moving the focus to the other field is what ends the editing.
    other->setFocus();
    EXPECT_EQ(blocks, QStringList({"begin:预设", "change:预设x", "end:预设x"}));
}

TEST_F(SearchBarTest, PlaceholderLayoutAndLook) {
    EXPECT_EQ(bar->inputView()->placeholderText(), "搜索");
    EXPECT_EQ(bar->inputView()->palette().color(QPalette::PlaceholderText),
              UIColorXXKit::textPlaceholderColor());
    // Margins of 16 on the left and 10 on the right leave 349 of the 375 points.
    EXPECT_EQ(bar->inputContainerView()->geometry(), QRect(16, 5, 375 - 16 - 10, 34));
    // Relative to the container: 10 before the icon, 16 for it and 5 after it make 31, which is 47
    // in the bar's own coordinates.
    EXPECT_EQ(bar->inputView()->geometry().left(), 10 + 16 + 5);
    window.setStyleSheet("background: #EDEDED");
    bar->setText("张三");
    testing_support::saveScreenshot(&window, "search_bar");
    bar->updateInputViewLeftMargin(120);
    // The margin is measured from the bar, not from the container, hence the mapping. With the
    // container at 16 the field sits at 104 inside it; once the container moves to 6 it must shift
    // to 114, so that 120 holds in both cases.
    EXPECT_EQ(bar->inputView()->mapTo(bar, QPoint(0, 0)).x(), 120);
    bar->updateInputContainerViewLeftMargin(6);
    EXPECT_EQ(bar->inputContainerView()->geometry().left(), 6);
    EXPECT_EQ(bar->inputView()->mapTo(bar, QPoint(0, 0)).x(), 120);
    // An empty placeholder is taken as it is and does not bring back the default text.
    bar->setPlaceholder("");
    EXPECT_EQ(bar->inputView()->placeholderText(), "");
}
