#include "TestSupport.h"
#include "UIView.h"
#include "UIViewController.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using testing_support::processEvents;

namespace {

class CountingController : public UIViewController {
public:
    int layouts = 0;

protected:
    void viewDidLayoutSubviews() override { ++layouts; }
};

} // namespace

// Screens ask for a layout when their contents change instead of calling the layout callback by
// hand; the asks of one turn give one layout.
TEST(ControllerLayout, AsksOfOneTurnGiveOneLayoutAndLayoutIfNeededRunsItAtOnce) {
    CountingController controller;
    QWidget* view = controller.view();
    view->show(); // a hidden widget's resize events wait until it shows
    processEvents();
    controller.layouts = 0;

    UIView::setNeedsLayout(view);
    UIView::setNeedsLayout(view);
    EXPECT_EQ(controller.layouts, 0) << "not inside the call that asked";
    processEvents();
    EXPECT_EQ(controller.layouts, 1);
    processEvents();
    EXPECT_EQ(controller.layouts, 1);

    UIView::setNeedsLayout(view);
    UIView::layoutIfNeeded(view);
    EXPECT_EQ(controller.layouts, 2);
    UIView::layoutIfNeeded(view);
    processEvents();
    EXPECT_EQ(controller.layouts, 2) << "the layout already ran; nothing is left for the next turn";

    UIView::setNeedsLayout(view);
    view->resize(view->width() + 10, view->height());
    EXPECT_EQ(controller.layouts, 3) << "a resize lays out at once";
    processEvents();
    EXPECT_EQ(controller.layouts, 3) << "and takes the ask with it";
}

// Qt asks the view for a layout of its own when a child's size hint changes; that must not move
// the screen's views, which may be in the middle of an animation.
TEST(ControllerLayout, QtsOwnLayoutRequestsLeaveTheScreenAlone) {
    CountingController controller;
    QWidget* view = controller.view();
    auto* child = new QLabel(QStringLiteral("短"), view);
    view->show();
    processEvents();
    controller.layouts = 0;

    child->setText(QStringLiteral("一段长得多的文字"));
    processEvents();
    EXPECT_EQ(controller.layouts, 0);
}
