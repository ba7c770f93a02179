/*
 * Drives an image carousel, a rolling notice line and page dots on widgets in a window, and checks
 * what moved, what was reported and what the accessibility interface says. The carousel and notice
 * tests hold a VirtualTimeScope and step time with Clock::advance, so a scroll or roll is examined
 * at a chosen moment without real waiting. The carousel tests share a fixture with three images on
 * 300-wide pages, and recording delegates collect the indexes reported to them in lists that the
 * tests compare. Setup must finish before the recorded lists mean anything, and a delegate local
 * to a test is detached before that test ends.
 */
#include "../lists/ListTestSupport.h"
#include "CycleScrollView.h"
#include "PageControl.h"
#include "RollingNoticeView.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

using list_tests::click;
using list_tests::drag;

namespace {

// QImage memory starts uninitialised, so the fill is what gives the picture defined pixels.
QImage solid(const QColor& color) {
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class RecordingCarouselDelegate : public CycleScrollViewDelegate {
public:
    void cycleScrollViewDidSelectItemAtIndex(CycleScrollView*, int index) override { tapped.append(index); }
    void cycleScrollViewDidScrollToIndex(CycleScrollView*, int index) override { shown.append(index); }
    QList<int> tapped;
    QList<int> shown;
};

// Members are destroyed in reverse order, so the virtual time scope, declared first, outlives the
// window whose widgets run under it. The carousel is a plain pointer because the window is its
// parent and deletes it.
class CarouselTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 200);
        carousel = new CycleScrollView(&window);
        carousel->setGeometry(0, 0, 300, 150);
        carousel->setDelegate(&delegate);
        // The checks count on this number: with a step due every 3 s, a test that looks one second
        // after a step finds the slide finished and the next step still two seconds off.
        carousel->setAutoScrollTimeInterval(3.0);
        carousel->setLocalImages({solid(Qt::red), solid(Qt::green), solid(Qt::blue)});
        window.show();
        // Whatever the setup above reported is dropped here, so a test's expected list holds just
        // the moves made in its own body.
        delegate.shown.clear();
    }
    // Horizontal position in the strip of pages, wrap copies included. With three images the strip
    // reads 2, 0, 1, 2, 0, so the real first page is at 300 and not at 0.
    [[nodiscard]] double offsetX() const { return carousel->scrollView()->contentOffset().x(); }

    VirtualTimeScope time;
    QWidget window;
    RecordingCarouselDelegate delegate;
    CycleScrollView* carousel = nullptr;
};

TEST_F(CarouselTest, AutoScrollsOnTheIntervalAndWrapsFromTheLastPageToTheFirst) {
    EXPECT_EQ(carousel->currentIndex(), 0);
    Clock::advance(2.9);
    EXPECT_EQ(carousel->currentIndex(), 0) << "nothing moves before the interval";
    // Now at 4.0 s: 0.1 reaches the step due at 3.0 and the extra second lets the slide end. The
    // next two looks are at 7.0 and 10.0, each a second after the steps due at 6.0 and 9.0.
    Clock::advance(0.1 + 1.0);
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_EQ(carousel->pageControl()->currentPage(), 1);
    Clock::advance(3.0);
    EXPECT_EQ(carousel->currentIndex(), 2);
    Clock::advance(3.0);
    EXPECT_EQ(carousel->currentIndex(), 0) << "the last page rolls on to the first";
    // It went forwards onto the copy of the first page and jumped back unseen to the real one.
    EXPECT_DOUBLE_EQ(offsetX(), 300.0);
    // Three steps give three reports, and the third is 0: the copy of the first page is reported
    // by the index of its item, and the unseen jump back adds no report of its own.
    EXPECT_EQ(delegate.shown, QList<int>({1, 2, 0}));
    testing_support::saveScreenshot(&window, QStringLiteral("kit-pages-carousel"));
}

TEST_F(CarouselTest, ADragBackFromTheFirstPageShowsTheLastAndATapReportsItsIndex) {
    drag(&window, {200, 75}, {40, 75}, 8, 0.02); // forwards to the second page
    Clock::advance(1.0);
    EXPECT_EQ(carousel->currentIndex(), 1);
    // This drag undoes the first one, from index 1 to 0. The next, with the same 180 to the right
    // on a page 300 wide, starts at index 0 and so has to go onto the copy of the last page.
    drag(&window, {40, 75}, {220, 75}, 8, 0.02);
    Clock::advance(1.0);
    drag(&window, {40, 75}, {220, 75}, 8, 0.02);
    Clock::advance(1.0);
    EXPECT_EQ(carousel->currentIndex(), 2) << "back past the first page is the last";
    // The carousel has wrapped by now, so this also shows that a tap is reported as the item's
    // index, 2, and not as a position among the copies.
    click(&window, {150, 75});
    EXPECT_EQ(delegate.tapped, QList<int>({2}));

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(carousel);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->text(QAccessible::Name).isEmpty());
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(delegate.tapped, QList<int>({2, 2})) << "the accessible press is the tap";
}

TEST_F(CarouselTest, DraggingHoldsTheAutoScrollAndOnePageNeitherScrollsNorShowsDots) {
    // The finger stays down until lift() is called, which lets time pass in the middle of a drag.
    list_tests::Finger finger(&window, {200, 75});
    Clock::advance(0.02);
    finger.moveTo({170, 75});
    // Ten seconds would hold three automatic steps of 3 s. The offset must still be the first
    // page's 300 plus the 30 moved from 200 to 170.
    Clock::advance(10.0);
    EXPECT_DOUBLE_EQ(offsetX(), 300.0 + 30.0) << "no automatic step under the finger";
    finger.lift({170, 75});
    // 30 of 300 is a tenth of a page, too little to turn it, so the carousel settles back on index
    // 0.
    Clock::advance(1.0);
    EXPECT_EQ(carousel->currentIndex(), 0);

    carousel->setLocalImages({solid(Qt::red)});
    Clock::advance(10.0);
    EXPECT_EQ(carousel->currentIndex(), 0);
    // One image gets no wrap copies, so its page is at 0 and not at 300 as in the three-image
    // strip.
    EXPECT_DOUBLE_EQ(offsetX(), 0.0);
    EXPECT_EQ(carousel->pageControl()->numberOfPages(), 1);
    QImage dots(carousel->pageControl()->size(), QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent and is rendered with empty flags, which leave out the window
    // background and the child widgets. What shows up in it is then the control's own painting,
    // and alpha 0 at the centre means no dot there.
    dots.fill(Qt::transparent);
    carousel->pageControl()->render(&dots, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(dots.pixelColor(dots.rect().center()).alpha(), 0) << "no dot is drawn for a single page";
}

// A custom page view per item, set up with the index it shows.
class JobCardDelegate : public CycleScrollViewDelegate {
public:
    QWidget* customPageViewForCycleScrollView(CycleScrollView*) override {
        // Counts how often a page widget is asked for, so a test can tell refilling an existing
        // card from making a new one.
        ++made;
        return new QLabel;
    }
    void setupCustomPageView(QWidget* page, int index, CycleScrollView*) override {
        // The cast holds because the method above returns nothing but QLabel. The text carries the
        // item's index, which lets a test read from a page which item it was set up for.
        static_cast<QLabel*>(page)->setText(QStringLiteral("岗位 %1").arg(index));
    }
    int made = 0;
};

TEST_F(CarouselTest, CustomPageViewsAreSetUpForTheirIndexIncludingTheWrapCopies) {
    JobCardDelegate jobs;
    carousel->setDelegate(&jobs);
    // A card is a whole widget tree: none is made only to be thrown away, and new items refill
    // the cards there are.
    EXPECT_EQ(jobs.made, carousel->pageViews().size());
    // The count is kept from before the items change. Going from three items to two needs fewer
    // cards, so the number made must stay the same.
    const int made = jobs.made;
    carousel->setImageURLStringsGroup({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(jobs.made, made);
    QStringList texts;
    for (QWidget* page : carousel->pageViews()) {
        texts << static_cast<QLabel*>(page)->text();
    }
    // Two items take four pages: a copy of the last (1), the real 0 and 1, then a copy of the
    // first (0). A copy is set up with the index of the item it repeats.
    EXPECT_EQ(texts, QStringList({"岗位 1", "岗位 0", "岗位 1", "岗位 0"}));
    // The delegate is a local of this test and dies before the fixture's carousel, which must not
    // keep a pointer to it.
    carousel->setDelegate(nullptr);
}

// To a screen reader and the keyboard the carousel is one element, the card that shows: the
// wrap-around copies and the cards' insides are not elements of their own, and the arrows (the
// increase and decrease actions) turn the pages.
TEST_F(CarouselTest, IsOneElementWhoseCardTheArrowsTurn) {
    JobCardDelegate jobs;
    carousel->setDelegate(&jobs);
    carousel->setImageURLStringsGroup({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Lets pending events be handled before the accessible element is queried.
    testing_support::processEvents();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(carousel);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->childCount(), 0);
    // The spoken value joins the showing card's text, index 0, with the page position, which
    // counts from one: page 1 of 3.
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("岗位 0，轮播第 1 页，共 3 页"));
    ASSERT_NE(element->actionInterface(), nullptr);
    const QStringList actions = element->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::increaseAction()));
    // The index is read right after each action, with no clock step between. From 0, one decrease
    // wraps to 2; two increases then go 2 to 0 to 1.
    element->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(carousel->currentIndex(), 2) << "back from the first card is the last";
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("岗位 1，轮播第 2 页，共 3 页"));
    carousel->setDelegate(nullptr);
}

// One object serves as data source and delegate. A test changes rows and then reloads the view,
// which asks for the number of rows and their cells again.
class NoticeSource : public RollingNoticeViewDataSource, public RollingNoticeViewDelegate {
public:
    int numberOfRowsForRollingNoticeView(RollingNoticeView*) override { return int(rows.size()); }
    RollingNoticeCell* rollingNoticeViewCellAtIndex(RollingNoticeView* view, int index) override {
        // The result is used without a null check, so the identifier must have been registered on
        // the view before rows are loaded.
        RollingNoticeCell* cell = view->dequeueReusableCellWithIdentifier(QStringLiteral("notice"));
        auto* label = cell->contentView()->findChild<QLabel*>();
        // A cell that comes back for reuse still holds the label from its earlier row. Looking for
        // it first keeps one label per cell, and only the text changes.
        if (!label) {
            label = new QLabel(cell->contentView());
            label->resize(200, 24);
        }
        label->setText(rows.at(index));
        return cell;
    }
    void rollingNoticeViewDidClickAtIndex(RollingNoticeView*, int index) override { clicked.append(index); }
    QStringList rows;
    QList<int> clicked;
};

TEST(RollingNoticeViewTest, RollsRowByRowWrapsReusesCellsAndReportsTheRowTapped) {
    VirtualTimeScope time;
    QWidget window;
    window.resize(200, 24);
    NoticeSource source;
    source.rows = {QStringLiteral("甲 奖金¥12"), QStringLiteral("乙 奖金¥3"), QStringLiteral("丙 奖金¥8.5")};
    auto* notice = new RollingNoticeView(&window);
    notice->setGeometry(0, 0, 200, 24);
    // Registration comes before the data source and the reload, since building a cell dequeues by
    // this identifier.
    notice->registerClass<RollingNoticeCell>(QStringLiteral("notice"));
    notice->setDataSource(&source);
    notice->setDelegate(&source);
    window.show();
    notice->reloadDataAndStartRoll();

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(notice);
    EXPECT_EQ(face->text(QAccessible::Name), "甲 奖金¥12");
    Clock::advance(RollingNoticeView::kDefaultStay);
    // Half the animation puts the outgoing 24-high row part of the way up, so its y lies strictly
    // between -24 and 0 while the index is unchanged.
    Clock::advance(RollingNoticeView::kDefaultAnimation / 2);
    EXPECT_EQ(notice->currentIndex(), 0) << "mid-roll the old row is still current";
    EXPECT_GT(notice->currentCell()->y(), -24);
    EXPECT_LT(notice->currentCell()->y(), 0);
    Clock::advance(RollingNoticeView::kDefaultAnimation / 2 + 0.01);
    EXPECT_EQ(notice->currentIndex(), 1);
    EXPECT_EQ(notice->currentCell()->y(), 0);
    // Two full cycles of stay and roll go from row 1 to 2 and then to 0. The extra 0.1 puts the
    // look just after the second roll ends.
    Clock::advance(2 * (RollingNoticeView::kDefaultStay + RollingNoticeView::kDefaultAnimation) + 0.1);
    EXPECT_EQ(notice->currentIndex(), 0) << "after the last row comes the first";
    EXPECT_LE(notice->findChildren<RollingNoticeCell*>().size(), 2) << "two cells take turns";

    // The tap and the accessible press each report the current row, hence 0 twice.
    click(&window, {50, 12});
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(source.clicked, QList<int>({0, 0}));

    // Twenty seconds pass after each stop or reload below to give a forgotten timer the chance to
    // move the row.
    notice->stopRoll();
    Clock::advance(20);
    EXPECT_EQ(notice->currentIndex(), 0);
    EXPECT_FALSE(notice->isRolling());

    source.rows = {QStringLiteral("只有一条")};
    notice->reloadDataAndStartRoll();
    Clock::advance(20);
    EXPECT_FALSE(notice->isRolling()) << "a single row stays put";
    // With no rows there is no current cell, and the click below must leave the two earlier
    // reports as they are.
    source.rows.clear();
    notice->reloadDataAndStartRoll();
    EXPECT_EQ(notice->currentCell(), nullptr);
    click(&window, {50, 12});
    EXPECT_EQ(source.clicked.size(), 2) << "no row, no report";
}

} // namespace

// The dots are one control per page, walked by Tab; a single page's dot is none.
TEST(PageControlTest, ASinglePagesDotIsNoStop) {
    // Installed before the window and its control exist, so they are built with the accessibility
    // support in place.
    UIAccessibility::install();
    QWidget window;
    window.resize(300, 100);
    auto* dots = new PageControl(&window);
    dots->setGeometry(0, 0, 300, 30);
    window.show();
    // The same control goes from one page to three, so its Tab stops must also appear when the
    // number changes. The filter keeps the stops whose text contains the word for page.
    for (const int pages : {1, 3}) {
        dots->setNumberOfPages(pages);
        testing_support::processEvents();
        const QStringList stops = UIAccessibilityAudit::tabWalk(&window);
        EXPECT_EQ(stops.filter(QStringLiteral("页")).size(), pages == 1 ? 0 : 3)
            << pages << ": " << stops.join(", ").toStdString();
    }
}
