/*
 * Puts a paged collection inside a navigation controller and drags across it, to see whether the
 * drag turns a page or leaves the screen. The same drag runs from the second page and from the
 * first, and only the first lets the back gesture have it. Virtual time moves between the mouse
 * events, which fixes the speed of the drag.
 */
#include "Clock.h"
#include "RVCollectionView.h"
#include "RVNavigationController.h"
#include "UICollectionViewCell.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewFlowLayout.h"
#include "UIPanGestureRecognizer.h"
#include "UIWindow.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A screen of three full-width pages, as the paged containers of the earnings screens.
class PagesScreen : public UIViewController, public UICollectionViewDataSource {
public:
    RVCollectionView* pages = nullptr;

    int numberOfItemsInSection(UICollectionView*, int) override { return 3; }
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* view, const IndexPath& path) override {
        return view->dequeueReusableCellWithReuseIdentifier("page", path);
    }

protected:
    void viewDidLoad() override {
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
        layout->setItemSize({375, 500});
        // With no spacing and items as wide as the view, page n starts at n * 375.
        layout->setMinimumLineSpacing(0);
        pages = new RVCollectionView(layout, view());
        pages->registerClass<UICollectionViewCell>("page");
        // The screen supplies its own cells, and must be set before reloadData() asks for them.
        pages->setDataSource(this);
        pages->setPagingEnabled(true);
        pages->setGeometry(0, 0, 375, 500);
        pages->reloadData();
    }
};

} // namespace

TEST(PagedCollection, BackSwipeLeavesOnlyFromTheFirstPage) {
    struct Row {
        double offset;
        bool leaves;
    };
    const Row rows[] = {{375, false}, {0, true}};
    for (const auto& row : rows) {
        VirtualTimeScope time;
        UIWindow window;
        auto* root = new UIViewController;
        auto* screen = new PagesScreen;
        auto* navigation = new RVNavigationController(root);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        navigation->pushViewController(screen, false);
        // pages is null until viewDidLoad() has run, so the push has to come first.
        screen->pages->setContentOffset({row.offset, 0});
        EXPECT_EQ(screen->pages->sharesTouchesWithBackGesture(), row.leaves);

        QWidget* target = screen->pages;
        QTest::mousePress(target, Qt::LeftButton, {}, QPoint(10, 200));
        // Six moves, 50 ms apart, take the pointer from x = 10 to 300; the first lands on 10 + 290
        // / 6 = 58.
        for (int i = 1; i <= 6; ++i) {
            Clock::advance(0.05);
            QTest::mouseMove(target, QPoint(10 + 290 * i / 6, 200));
        }
        Clock::advance(0.05);
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(300, 200));
        // Time for the pop or the page turn to settle before the outcome is read.
        Clock::advance(1.0);
        EXPECT_EQ(navigation->topViewController() == root, row.leaves) << row.offset;
        EXPECT_TRUE(navigation->interactivePopGestureRecognizer()->isEnabled()); // handed back
        if (!row.leaves) {
            EXPECT_LT(screen->pages->contentOffset().x(), row.offset); // paged back instead
        }
    }
}
