/*
 * Shows placeholders over host widgets through the free functions and then inspects the container
 * found on the host. A show puts a container over the host with either a built-in view or a custom
 * one inside, a later show reuses that container, and a remove takes it away. Built-in views
 * answer through their button, custom views through a tap on the container. The remaining tests
 * cover what must hold around this: scrolling is restored as it was, the animation follows the
 * clock, and calls from worker threads keep their order with calls on the main thread.
 */
#include "Clock.h"
#include "ImageSequenceView.h"
#include "RVButton.h"
#include "RVPlaceholderView.h"
#include "TestSupport.h"
#include "UIScrollView.h"
#include "UIViewPlaceholder.h"
#include "YFPlaceholderContainer.h"

#include <QLabel>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Returns null both when nothing is shown and when the container holds a custom view, since the
// cast accepts the built-in view class alone.
RVPlaceholderView* shownPlaceholder(QWidget* host) {
    YFPlaceholderContainer* container = yf_placeholderContainer(host);
    return container ? qobject_cast<RVPlaceholderView*>(container->placeHolderView()) : nullptr;
}

} // namespace

TEST(Placeholder, EachTypeShowsItsPictureTextAndButton) {
    struct Row {
        qint64 type;
        // Kept apart from the type because the same type can look different with and without a
        // retry handler: for type 1 the handler decides whether the button shows.
        bool withHandler;
        QString text;
        bool buttonShown;
        QString buttonTitle;
    };
    const Row rows[] = {
        {0, false, "", false, ""},
        {1, false, "暂无数据", false, "刷新列表"}, // titled, but hidden without a handler
        {1, true, "暂无数据", true, "刷新列表"},
        {2, true, "无搜索结果", false, ""},
        {3, false, "暂无推荐", false, ""},
        {4, false, "暂无邀请人", false, ""},
        {5, false, "暂无消息", false, ""},
        {6, false, "暂无网络", true, "重新加载"},
        {7, false, "暂无优惠券", false, ""},
        {8, false, "收藏夹空空如也", false, ""},
        {9, false, "网络连接失败", true, ""}, // unknown type: the initial look, button without title
        {-1, false, "网络连接失败", true, ""},
    };
    for (const auto& row : rows) {
        // A new host for each row, so no container or text is carried over from the previous type.
        // It is shown first because isVisible() is false for any child of a hidden window.
        QWidget host;
        host.resize(375, 600);
        host.show();
        // The lambda and nullptr have no common type, so the lambda is wrapped in std::function
        // and nullptr becomes an empty one. An empty function is how "no handler" reaches the
        // call.
        yf_showPlaceholderViewWithType(&host, row.type,
                                       row.withHandler ? std::function<void()>([] {}) : nullptr);
        RVPlaceholderView* view = shownPlaceholder(&host);
        // Stops the test here on failure, because the lines below use the pointer.
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->titleLabel()->text(), row.text) << row.type;
        EXPECT_EQ(view->expandBtn()->isVisible(), row.buttonShown) << row.type;
        EXPECT_EQ(view->expandBtn()->title(), row.buttonTitle) << row.type;
        // The animation belongs to type 0 alone, while the picture checked next must be there for
        // each type, unknown ones included.
        EXPECT_EQ(view->animationView()->isVisible(), row.type == 0) << row.type;
        EXPECT_FALSE(view->indicatorView()->image().isNull()) << row.type;
        // The suffix keeps the two pictures of type 1 apart: placeholder_type_1 and
        // placeholder_type_1_retry.
        testing_support::saveScreenshot(
            &host,
            QStringLiteral("placeholder_type_%1%2").arg(row.type).arg(row.withHandler ? "_retry" : ""));
    }
}

TEST(Placeholder, RetryRunsThroughTheButtonOnlyAndTitlesReplaceTheDefault) {
    QWidget host;
    host.resize(375, 600);
    host.show();
    int retries = 0;
    yf_showPlaceholderViewWithType(&host, RVPlaceholderTypeNetworkError, "加载失败,点击重试",
                                   [&] { ++retries; });
    RVPlaceholderView* view = shownPlaceholder(&host);
    EXPECT_EQ(view->titleLabel()->text(), "加载失败,点击重试");
    // The point (10, 10) is on the container but away from the button. A tap there must not retry,
    // so the counter stays at 0 until the button itself is clicked.
    QTest::mouseClick(yf_placeholderContainer(&host), Qt::LeftButton, {}, QPoint(10, 10)); // the white panel
    EXPECT_EQ(retries, 0);
    QTest::mouseClick(view->expandBtn(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);

    yf_showPlaceholderViewWithType(&host, RVPlaceholderTypeNoData, "", nullptr);
    // The view is looked up again because the second show may have put another one in the
    // container.
    EXPECT_EQ(shownPlaceholder(&host)->titleLabel()->text(), "暂无数据"); // empty title keeps the default
}

TEST(Placeholder, LoadingAnimationRunsWhilePlacedAndStopsWhenRemoved) {
    // Set up before the animation starts, so its frames follow Clock::advance and not real time.
    VirtualTimeScope time;
    QWidget host;
    host.resize(375, 600);
    host.show();
    yf_showPlaceholderViewWithType(&host, RVPlaceholderTypeLoading, nullptr);
    RVPlaceholderView* view = shownPlaceholder(&host);
    ImageSequenceView* animation = view->animationView();
    EXPECT_TRUE(animation->isAnimating());
    EXPECT_EQ(animation->animationImages().size(), 20);
    // 50 points between picture and animation: two 25-point gaps around an empty text.
    EXPECT_EQ(animation->geometry().top() - view->indicatorView()->geometry().bottom() - 1, 50);
    // One frame lasts 0.8 / 20 = 0.04 s, so three frame times lead from index 0 to index 3.
    // Another 0.8 s adds 20 frames: 23 modulo 20 is 3 again.
    Clock::advance(0.04 * 3); // 0.8 s over 20 frames
    EXPECT_EQ(animation->currentFrameIndex(), 3);
    Clock::advance(0.8);
    EXPECT_EQ(animation->currentFrameIndex(), 3); // one whole cycle later

    QPointer<RVPlaceholderView> guard(view);
    yf_removePlaceholderView(&host);
    EXPECT_EQ(yf_placeholderContainer(&host), nullptr);
    EXPECT_FALSE(animation->isAnimating());
}

TEST(Placeholder, ScrollViewScrollsAgainOnlyAsItDidBefore) {
    struct Row {
        bool scrollableBefore;
        int shows;
    };
    // The rows with two shows matter most. The second show finds scrolling already switched off;
    // if it remembered that as the earlier state, the row {true, 2} would end with a table that no
    // longer scrolls. The false rows check that removal does not switch on what was off before.
    const Row rows[] = {{true, 1}, {true, 2}, {false, 1}, {false, 2}};
    for (const auto& row : rows) {
        UIScrollView table;
        table.resize(375, 600);
        table.setScrollEnabled(row.scrollableBefore);
        for (int i = 0; i < row.shows; ++i) {
            yf_showPlaceholderViewWithType(&table, RVPlaceholderTypeNetworkError, [] {});
            // Checked after each show, so the second one may not switch scrolling back on in
            // passing.
            EXPECT_FALSE(table.isScrollEnabled());
        }
        yf_removePlaceholderView(&table);
        EXPECT_EQ(table.isScrollEnabled(), row.scrollableBefore) << row.shows;
    }
}

TEST(Placeholder, SecondShowReusesTheContainerAndCustomViewsTakeTaps) {
    QWidget host;
    host.resize(375, 600);
    host.show();
    yf_showPlaceholderViewWithType(&host, RVPlaceholderTypeNoData, nullptr);
    YFPlaceholderContainer* container = yf_placeholderContainer(&host);
    int taps = 0;
    auto* custom = new QLabel("自定义");
    // Replaces the built-in view inside the existing container. The container pointer saved above
    // proves the reuse, and its geometry must still fill the host.
    yf_showCustomPlaceholderView(&host, custom, [&] { ++taps; });
    EXPECT_EQ(yf_placeholderContainer(&host), container);
    EXPECT_EQ(container->placeHolderView(), custom);
    EXPECT_EQ(container->geometry(), QRect(0, 0, 375, 600));
    // With a custom view there is no built-in button, so a tap on the container itself runs the
    // handler, unlike the panel tap in the retry test.
    QTest::mouseClick(container, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(taps, 1);
    // The null view must leave both the container and the earlier custom view in place, not empty
    // the container.
    yf_showCustomPlaceholderView(&host, nullptr, [&] { ++taps; }); // a null view does nothing
    EXPECT_EQ(container->placeHolderView(), custom);
    yf_removePlaceholderView(&host);
    yf_removePlaceholderView(&host); // nothing shown: nothing happens
    EXPECT_EQ(yf_placeholderContainer(&host), nullptr);
}

TEST(Placeholder, ShowFromAWorkerThenRemoveOnMainEndsRemoved) {
    QWidget host;
    host.resize(375, 600);
    host.show();
    // The worker's show reaches the main thread only after the remove below.
    QThread* worker = QThread::create(
        [&host] { yf_showPlaceholderViewWithType(&host, RVPlaceholderTypeLoading, nullptr); });
    worker->start();
    // Joins the worker without running the main thread's events, so whatever the worker posted is
    // still waiting when the remove is called.
    worker->wait();
    delete worker;
    yf_removePlaceholderView(&host);
    // Now the delayed show gets its chance to run. It must notice that a later remove overtook it;
    // otherwise the placeholder would appear and stay.
    testing_support::processEvents(5);
    EXPECT_EQ(yf_placeholderContainer(&host), nullptr);

    // And the other way round: a remove from a worker after a show on main.
    yf_showPlaceholderViewWithType(&host, RVPlaceholderTypeNoData, nullptr);
    worker = QThread::create([&host] { yf_removePlaceholderView(&host); });
    worker->start();
    worker->wait();
    delete worker;
    // A remove from a worker also takes effect on the main thread, so events have to run before
    // the container is looked for.
    testing_support::processEvents(5);
    EXPECT_EQ(yf_placeholderContainer(&host), nullptr);

    // A show from a worker with nothing after it still shows.
    worker = QThread::create(
        [&host] { yf_showPlaceholderViewWithType(&host, RVPlaceholderTypeNoMessage, nullptr); });
    worker->start();
    worker->wait();
    delete worker;
    // Guards against a rule that is too strict: dropping every show that comes from a worker would
    // pass the two cases above but fail here. The assert also protects the lookup on the next
    // line.
    ASSERT_TRUE(testing_support::waitFor([&] { return yf_placeholderContainer(&host) != nullptr; }));
    EXPECT_EQ(shownPlaceholder(&host)->type(), RVPlaceholderTypeNoMessage);
}
