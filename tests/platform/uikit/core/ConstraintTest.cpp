/*
 * Checks the constraint solver by the rectangles it produces: blocks describe the edges, sizes and
 * centres of two sibling views in a superview of 375 by 600, and the tests compare the resulting
 * geometry with values worked out by hand. Making, remaking or updating constraints must place the
 * views before the call returns, while a resized superview or a changed label text is given a turn
 * of the event loop first. Later tests cover updates, removal, wrapped text and a view that
 * depends on a sibling constrained after it.
 */
#include "ConstraintMaker.h"
#include "TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using Attr = ConstraintAttribute;

class ConstraintTest : public ::testing::Test {
protected:
    void SetUp() override {
        superview.resize(375, 600);
        a = new QWidget(&superview);
        b = new QWidget(&superview);
        superview.show();
    }
    QWidget superview;
    QWidget* a = nullptr;
    QWidget* b = nullptr;
};

TEST_F(ConstraintTest, BlocksPlaceViewsAgainstTheSuperviewAndSiblings) {
    struct Case {
        const char* name;
        ConstraintBlock first;
        ConstraintBlock second;
        QRect expectedA;
        QRect expectedB;
    };
    // With insets of 10, 20, 30 and 40, the view gets 375 - 10 - 30 = 335 by 600 - 20 - 40 = 540.
    // Its sibling copies those edges and must land on the same rectangle.
    const std::vector<Case> cases = {
        {"edges with insets",
         [](ConstraintMaker& make) { make.edges().equalToSuperview().insets(QMargins(10, 20, 30, 40)); },
         [this](ConstraintMaker& make) { make.edges().equalTo(a); }, QRect(10, 20, 335, 540),
         QRect(10, 20, 335, 540)},
        {"size and centre",
         [](ConstraintMaker& make) {
             // Centring gives x = (375 - 44) / 2 = 165.5, rounded to 166, and y = 278. The sibling
             // starts at 166 + 44 + 5 = 215 and ends at 370, so it is 155 wide; centred on 300
             // with a height of 25 it starts at 287.5, rounded to 288.
             make.size().equalTo(QSize(44, 44));
             make.center().equalToSuperview();
         },
         [this](ConstraintMaker& make) {
             make.left().equalTo(a, Attr::Right).offset(5);
             make.centerY().equalTo(a);
             make.right().equalToSuperview().offset(-5);
             make.height().equalTo(25);
         },
         QRect(166, 278, 44, 44), QRect(215, 288, 155, 25)},
        {"right and bottom edges, aspect ratio",
         [this](ConstraintMaker& make) {
             // One offset applies to both chained edges: right is 365 and bottom 590. The width is
             // 37 * 5.378 = 198.986, rounded to 199, which puts the left edge at 166.
             make.right().bottom().equalToSuperview().offset(-10);
             make.height().equalTo(37);
             make.width().equalTo(a, Attr::Height).multipliedBy(5.378);
         },
         [this](ConstraintMaker& make) {
             make.top().equalTo(a, Attr::Bottom).offset(-37);
             make.height().equalTo(37);
             make.left().equalTo(8);
             make.width().equalTo(a, Attr::Height).multipliedBy(2);
         },
         QRect(166, 553, 199, 37), QRect(8, 553, 74, 37)},
        {"bounds",
         [](ConstraintMaker& make) {
             // A lower bound with nothing else to fix the edge is taken as the value, so left is
             // 20. Top 0 and bottom 600 would give a height of 600; the limit of 50 wins, and the
             // view keeps its top and gives up its bottom.
             make.left().greaterThanOrEqualTo(20);
             make.width().equalTo(10);
             make.top().equalTo(0);
             make.height().lessThanOrEqualTo(50);
             make.bottom().equalToSuperview();
         },
         [](ConstraintMaker& make) {
             make.left().top().equalTo(0);
             make.size().equalTo(QSize(1, 1));
         },
         QRect(20, 0, 10, 50), QRect(0, 0, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Remaking drops what the previous case set, so the cases do not mix. The first view is
        // placed before the second, which may refer to it.
        remakeConstraints(a, c.first);
        remakeConstraints(b, c.second);
        EXPECT_EQ(a->geometry(), c.expectedA);
        EXPECT_EQ(b->geometry(), c.expectedB);
    }
}

TEST_F(ConstraintTest, LayoutFollowsTheSuperviewAndUpdates) {
    makeConstraints(a, [](ConstraintMaker& make) {
        make.left().right().equalToSuperview();
        make.bottom().equalToSuperview().offset(-34);
        make.height().equalTo(49);
    });
    superview.resize(320, 480);
    testing_support::processEvents();
    // The bottom edge is 480 - 34 = 446, so a height of 49 starts at 397; with the height updated
    // to 83 it starts at 363.
    EXPECT_EQ(a->geometry(), QRect(0, 397, 320, 49));
    updateConstraints(a, [](ConstraintMaker& make) { make.height().equalTo(83); });
    EXPECT_EQ(a->geometry(), QRect(0, 363, 320, 83)) << "the height changed, the other constraints stayed";
    removeConstraints(a);
    superview.resize(300, 300);
    testing_support::processEvents();
    EXPECT_EQ(a->geometry(), QRect(0, 363, 320, 83)) << "a view without constraints is left alone";
}

TEST_F(ConstraintTest, AWrappedLabelTakesTheHeightItsWidthNeeds) {
    auto* label = new QLabel(
        QStringLiteral("一段很长很长的文字，需要在固定宽度里换成好几行才能放得下，这样才能看出高度的变化"),
        &superview);
    label->setWordWrap(true);
    label->show();
    // No height is given, so it has to come from the label's text wrapped at a width of 100.
    makeConstraints(label, [](ConstraintMaker& make) {
        make.left().top().equalToSuperview().offset(30);
        make.width().equalTo(100);
    });
    const int lines = label->height() / label->fontMetrics().lineSpacing();
    EXPECT_GE(lines, 3);
    label->setText(QStringLiteral("短"));
    testing_support::processEvents();
    EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << "one line for a new, short text";
}

} // namespace

// A filler under an input bar is constrained before the bar is: when the bar moves (the
// keyboard closes and its bottom offset goes back to 0), the filler follows it at once instead
// of staying where the bar was and covering what lies above.
TEST_F(ConstraintTest, AViewFollowsASiblingConstrainedAfterIt) {
    QWidget* bar = a;
    QWidget* filler = b;
    // The filler refers to a bar that has no constraints of its own yet, so its first placement is
    // provisional.
    makeConstraints(filler, [bar](ConstraintMaker& make) {
        make.left().right().bottom().equalToSuperview();
        make.top().equalTo(bar, Attr::Bottom);
    });
    const auto placeBar = [bar](int keyboard) {
        remakeConstraints(bar, [keyboard](ConstraintMaker& make) {
            make.left().right().equalToSuperview();
            make.bottom().equalToSuperview().offset(-keyboard);
            make.height().equalTo(55);
        });
    };
    // A keyboard of 291 puts the bar's bottom edge at 600 - 291 = 309, and the filler takes the
    // remaining 291. No events are processed in between: remaking the bar has to place the filler
    // too.
    placeBar(291);
    EXPECT_EQ(filler->geometry(), QRect(0, 309, 375, 291));
    placeBar(0);
    EXPECT_EQ(bar->geometry(), QRect(0, 545, 375, 55));
    EXPECT_EQ(filler->geometry(), QRect(0, 600, 375, 0)) << "the filler stayed where the bar was";
}
