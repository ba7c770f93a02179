/*
 * Checks the home page's flying award cells and goods rows, and the goods detail page's chips,
 * picture height and top bar, by building the widgets directly and reading back what they show,
 * say and report. The barrage tests run on virtual time: a VirtualTimeScope is opened first, then
 * Clock::advance moves the cells and the dispatch steps on, and a fixed seed makes random choices
 * repeat. Cells enter the barrage ready made or as makers called when their turn comes. The row
 * and detail tests configure or drive one widget several times, so that anything left over from an
 * earlier state would show in the later checks.
 */
#include "AttributedLabel.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "HvBarrageRandom.h"
#include "HvLiveBarrage.h"
#include "HvLiveBarrageCell.h"
#include "HvTestLiveBarrageCell.h"
#include "RVGoodsDetailBannerCell.h"
#include "RVGoodsDetailMenuView.h"
#include "RVGoodsDetailPictureCell.h"
#include "RVHomePageContainerHead.h"
#include "RVHomePageListCell.h"
#include "RVHomePageListItem.h"
#include "RVHomePageRollingItem.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include "RVButton.h"

#include <gtest/gtest.h>

namespace {

// The cell is made on the heap with no parent, so whoever receives it must give it one or hold it.
// Its height of 24 and margin of 6 put a second channel at y 30.
HvLiveBarrageCell* cell(double width, double duration) {
    auto* made = new HvLiveBarrageCell();
    made->barrageSize = QSizeF(width, 24);
    made->barrageShowDuration = duration;
    made->channelCount = 2;
    made->margin = 6;
    return made;
}

// A barrage 375 wide; the cell starts moving now from the right edge.
struct BarrageFixture {
    BarrageFixture() {
        barrage.resize(375, 74);
        // A fixed seed gives the same random choices in each run, whatever tests ran before.
        HvBarrageRandom::seed(1);
    }
    // The cell becomes a child of the fixture's barrage and is deleted with it. It travels its own
    // width plus the 375 of the barrage, so a 100-wide cell with 5 seconds covers 475 points at 95
    // a second.
    HvLiveBarrageCell* moving(double width, double duration) {
        HvLiveBarrageCell* c = cell(width, duration);
        c->setParent(&barrage);
        c->setGeometry(375, 0, int(width), 24);
        c->show();
        c->startAnimations(-(width + 375), {});
        return c;
    }
    // Declared before the barrage, so virtual time is in place when the barrage is built and is
    // still there when the barrage is destroyed.
    VirtualTimeScope time;
    HvLiveBarrage barrage;
};

} // namespace

// With equal durations the longer cell is the faster one: over 5 seconds widths 60, 100 and 140
// travel 435, 475 and 515 points, which is 87, 95 and 103 a second. So the shorter cell falls
// behind the one ahead and the longer one gains on it.
TEST(HomeViewsTest, ANewCellFollowsOnlyWhenItCannotCatchUp) {
    BarrageFixture f;
    HvLiveBarrageCell* ahead = f.moving(100, 5);
    // These two get no parent here, so the unique_ptrs free them.
    std::unique_ptr<HvLiveBarrageCell> shorter(cell(60, 5));
    std::unique_ptr<HvLiveBarrageCell> longer(cell(140, 5));
    EXPECT_FALSE(f.barrage.hv_canBarrageSendInTheChannel(ahead, shorter.get())) << "its tail is not in yet";
    Clock::advance(1.2); // 114 points in: the tail is past the right edge
    // The position is brought up to the new time before the channel is asked about. The cell's
    // tail is now at 375 - 114 + 100 = 361, inside the right edge.
    ahead->tick();
    EXPECT_TRUE(f.barrage.hv_canBarrageSendInTheChannel(ahead, shorter.get()))
        << "same time, shorter: slower";
    // The cell ahead has 3.8 seconds left, while the longer one would reach the left edge after
    // 375 / 103, about 3.6 seconds, so they would meet.
    EXPECT_FALSE(f.barrage.hv_canBarrageSendInTheChannel(ahead, longer.get()))
        << "a longer one would catch up";
    // This makes 5.2 seconds in all, past the 5 the cell ahead needs, so nothing is left to catch
    // up with.
    Clock::advance(4);
    ahead->tick();
    EXPECT_TRUE(f.barrage.hv_canBarrageSendInTheChannel(ahead, longer.get()));
    ahead->pause();
    // A held cell blocks its channel even for the shorter cell that was let in before.
    ahead->status = HvLiveBarrageCell::Held;
    EXPECT_FALSE(f.barrage.hv_canBarrageSendInTheChannel(ahead, shorter.get()));
}

TEST(HomeViewsTest, TheBarrageFillsChannelsInOrderAndStopsForGood) {
    VirtualTimeScope time;
    HvBarrageRandom::seed(3);
    HvLiveBarrage barrage;
    barrage.resize(375, 74);
    // A slow cell, then a fast one that would catch up with it in channel 0.
    barrage.insertBarrages({cell(100, 7), cell(100, 4), cell(100, 4)});
    // Time passes before start() to show that queued cells wait for it, however long it takes.
    Clock::advance(5);
    EXPECT_TRUE(barrage.showBarrages().isEmpty()) << "a stopped barrage places nothing";
    barrage.start();
    QList<HvLiveBarrageCell*> shown = barrage.showBarrages();
    // start() places the first cell at once, without the clock moving.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->y(), 0) << "channel 0 first";
    // The slow cell covers 475 points in 7 seconds, so after 1.5 it is about 102 in and its tail
    // has just entered. It still has 5.5 seconds to go, while a 4-second cell would reach the left
    // edge in about 3.2, so channel 0 is refused and the next cell goes to channel 1.
    Clock::advance(1.5);
    shown = barrage.showBarrages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1]->y(), 24 + 6) << "channel 1 under channel 0 and its margin";
    barrage.stop();
    EXPECT_TRUE(barrage.showBarrages().isEmpty());
    // The third cell was still waiting; stopping empties the queue as well as the screen.
    EXPECT_EQ(barrage.waitingCount(), 0);
    // Counted after the stop, so a step that queued its successor in the next 10 seconds would
    // keep or raise the number, while timers that merely run out lower it.
    const int pending = Clock::pendingCount();
    Clock::advance(10);
    EXPECT_LE(Clock::pendingCount(), pending) << "no dispatch step runs after stop";
    EXPECT_EQ(barrage.count(), 0);
}

TEST(HomeViewsTest, AQueuedCellIsMadeOnlyWhenItsTurnComesAndNotAfterAStop) {
    VirtualTimeScope time;
    HvBarrageRandom::seed(3);
    HvLiveBarrage barrage;
    barrage.resize(375, 74);
    QList<int> made;
    // The index is copied because the parameter ends with this call, while the list is held by
    // reference so that each call made later is recorded in the test's own list, in order.
    const auto maker = [&made](int index) -> HvLiveBarrage::CellMaker {
        return [&made, index] {
            made << index;
            return cell(100, 4);
        };
    };
    barrage.insertBarrageMakers({maker(0), maker(1), maker(2), maker(3)});
    barrage.insertBarrageMakers({[] { return nullptr; }, maker(4)}); // nothing made: passed over
    // Queueing calls no maker; the first runs inside start().
    EXPECT_TRUE(made.isEmpty());
    barrage.start();
    EXPECT_EQ(made, QList<int>{0});
    Clock::advance(1.5);
    EXPECT_EQ(made, (QList<int>{0, 1}));
    ASSERT_EQ(barrage.showBarrages().size(), 2);
    // Six makers were queued and two have been called. The one that returns null still counts
    // while it waits, because its result is not known until it is called.
    EXPECT_EQ(barrage.waitingCount(), 4);
    barrage.stop();
    Clock::advance(10);
    EXPECT_EQ(made, (QList<int>{0, 1})) << "the rest are dropped unmade";
    EXPECT_EQ(barrage.waitingCount(), 0);
}

TEST(HomeViewsTest, ABarrageCellIsAsWideAsItsTextPlus38AndReadsAsPlainText) {
    UIAccessibility::install(); // the app's screen-reader elements, as on a real screen
    struct Case {
        QString nickname;
        QString amount;
        QString spoken;
    };
    // The first amount loses its trailing zero, 12.50 becoming 12.5. The second nickname holds
    // markup characters, which must be measured and spoken as typed and not taken for formatting.
    const Case cases[] = {
        {QStringLiteral("小鹿"), QStringLiteral("12.50"), QStringLiteral("小鹿奖金¥12.5")},
        {QStringLiteral("<b>A&B</b>"), QStringLiteral("3"), QStringLiteral("<b>A&B</b>奖金¥3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nickname.toStdString());
        HvTestLiveBarrageCell barrage;
        RVHomePageRollingItem item;
        item.nickname = c.nickname;
        item.totalAmount = c.amount;
        barrage.setTestModel(item);
        QLabel probe;
        // The probe measures the nickname by itself in the 12-point system font, which gives the
        // bounds below a width that does not come from the cell.
        probe.setFont(UIFontCustomFont::systemFontOfSize(12));
        const int nameWidth = probe.fontMetrics().horizontalAdvance(c.nickname);
        EXPECT_EQ(barrage.height(), 24);
        EXPECT_EQ(barrage.barrageSize.height(), 24);
        // The award text adds to the name and the 38, so the width must be strictly greater. The
        // upper bound allows 12 for each character of that text, and would be broken if markup
        // were measured along with it.
        EXPECT_GT(barrage.width(), nameWidth + 38);
        EXPECT_LT(barrage.width(), 38 + nameWidth + 12 * int(item.awardText().size()));
        // The label says the text, never markup that draws it.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(barrage.nameLabel());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), c.spoken);
    }
}

// The awards fly on while the home's tab is not shown, and a screen reader hears nothing of them
// then: only a label that shows tells its name. Shown again, what flies is read.
TEST(HomeViewsTest, TheBarrageTellsAScreenReaderNothingWhileItsTabIsHidden) {
    VirtualTimeScope time;
    UIAccessibility::install();
    HvBarrageRandom::seed(3);
    QList<RVHomePageRollingItem> awards;
    for (const char* nickname : {"阿杰", "晓雨", "王大锤"}) {
        RVHomePageRollingItem award;
        award.nickname = QString::fromUtf8(nickname);
        award.totalAmount = QStringLiteral("12.5");
        awards << award;
    }
    QWidget window;
    window.resize(375, 812);
    auto* tab = new QWidget(&window);
    tab->resize(375, 812);
    // The head lives on the stack though it has a parent. Declared after the window, it is
    // destroyed first and leaves the tab's children; in the other order the window would delete it
    // too.
    RVHomePageContainerHead head(tab);
    head.setGeometry(0, 0, 375, 289);
    window.show();
    head.reloadHeadWithAdsList({RVHomePageBannerItem()}, awards, {});

    // Recording starts after the head is loaded, so names announced while loading are not counted.
    testing_support::AccessibleEvents sent;
    tab->hide(); // another tab is selected
    Clock::advance(20);
    testing_support::processEvents();
    // Without this the zero counts below could pass simply because nothing was flying.
    EXPECT_GT(head.barrageView()->showBarrages().size(), 0) << "they fly on";
    // Cells are made as their turn comes, not yet in the head.
    EXPECT_EQ(sent.count(QAccessible::NameChanged, HvTestLiveBarrageCell::staticMetaObject), 0);
    EXPECT_EQ(sent.count(QAccessible::NameChanged, &head), 0);

    tab->show();
    testing_support::processEvents();
    const auto flying = head.barrageView()->findChildren<HvTestLiveBarrageCell*>();
    // isVisible() is false while a parent is hidden or before the cell itself is shown, so this
    // counts the cells really on screen.
    const auto shown = std::count_if(flying.begin(), flying.end(), [](QWidget* c) { return c->isVisible(); });
    EXPECT_GT(shown, 0);
    EXPECT_LE(sent.count(QAccessible::NameChanged, &head), shown) << "at most one a cell that shows";
    Clock::advance(5);
    testing_support::processEvents();
    EXPECT_GT(sent.count(QAccessible::NameChanged, &head), 0) << "cells that show are told";
    EXPECT_EQ(UIAccessibilityAudit::report(&window).toStdString(), "");
}

// What a label shows and says, markup dropped.
static QString spoken(QLabel* label) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(label);
    // A label without an accessible element gives an empty text, so the comparison fails with a
    // message instead of the test crashing.
    return element ? element->text(QAccessible::Name) : QString();
}

TEST(HomeViewsTest, AGoodsRowShowsItsFiguresAndSharesTheGoodsItShowsNow) {
    struct Case {
        QString discount;
        QString market;
        QString award;
        QString price;
        QString bonus;
    };
    // Prices lose trailing zeros, 99.90 becoming 99.9. The original price is left out when it is
    // 0, empty or negative, and text that is no number counts as 0, for the price as for the
    // award.
    const Case cases[] = {
        {"99.90", "129.00", "3", "¥99.9，原价¥129", "奖金:¥3起"},
        {"100.00", "0", "12.50", "¥100", "奖金:¥12.5起"},
        {"9.99", "", "", "¥9.99", "奖金:¥0起"},
        {"abc", "-1", "x", "¥0", "奖金:¥0起"},
    };
    // One row serves all the cases, as a row reused while scrolling does.
    RVHomePageListCell row(UITableViewCellStyle::Default, QStringLiteral("RVHomePageListCell"));
    row.resize(375, 154);
    QList<QString> shared;
    row.clickShareBtnBlock = [&](const RVHomePageListItem& item) { shared << item.skuId; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discount.toStdString());
        RVHomePageListItem item;
        item.skuId = "sku-" + c.discount;
        item.goodsName = QStringLiteral("保温杯%1").arg(c.discount);
        item.discountPrice = c.discount;
        item.marketPrice = c.market;
        item.leastAward = c.award;
        item.lowerRate = QStringLiteral("15");
        row.configList(item);
        EXPECT_EQ(spoken(row.priceLabel()), c.price);
        EXPECT_EQ(spoken(row.earnLabel()), c.bonus);
        EXPECT_EQ(row.priceInfoLabel()->text(), QStringLiteral("同比市场低15%"));
        // Alone among the page's buttons, each row's 分享 says which goods it shares.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(row.shareButton())->text(QAccessible::Name),
                  QStringLiteral("分享 ") + item.goodsName);
        row.shareButton()->click();
        EXPECT_EQ(shared.last(), item.skuId) << "a reused row shares what it shows";
    }
    // One share for each click: configuring the row again must not connect the button a second
    // time.
    EXPECT_EQ(shared.size(), 4);
}

TEST(HomeViewsTest, ChipsAndTheChooserHeightFollowTheScreenAndTheValues) {
    // Both widths fit three chips to a line: (375 - 69) / 3 = 102 and (414 - 69) / 3 = 115.
    EXPECT_EQ(RVGoodsDetailBannerCell::chipWidth(375), 102);
    EXPECT_EQ(RVGoodsDetailBannerCell::chipWidth(414), 115);
    const auto spec = [](int values) {
        RVGoodsSkuCategoryItem item;
        item.skuList.resize(values);
        return item;
    };
    // The heights fit 40 for the chooser, 100 for each option with one line of chips and 52 for
    // each further line. Four values need a second line, 40 + 100 + 52 = 192, while options with
    // two and three values need one line each, 40 + 200 = 240.
    EXPECT_EQ(RVGoodsDetailBannerCell::chooserHeight({}), 40);
    EXPECT_EQ(RVGoodsDetailBannerCell::chooserHeight({spec(4)}), 192);
    EXPECT_EQ(RVGoodsDetailBannerCell::chooserHeight({spec(2), spec(3)}), 240);
    EXPECT_EQ(RVGoodsDetailBannerCell::chooserHeight({spec(0)}), 140) << "no values still take a row";

    // The picture is scaled to a width of 375, so 750 by 1500 becomes 375 * 1500 / 750 = 750 high.
    // A width of 0 has no such ratio and gives the square.
    EXPECT_EQ(RVGoodsDetailPictureCell::heightForPicture({750, 1500}), 750);
    EXPECT_EQ(RVGoodsDetailPictureCell::heightForPicture({}), 375) << "a square until the picture is known";
    EXPECT_EQ(RVGoodsDetailPictureCell::heightForPicture({0, 100}), 375);
}

TEST(HomeViewsTest, ChoosingAChipClearsItsOptionOnlyAndReports) {
    RVGoodsDetailItem item;
    // The ids are 0 and 1 in the first option, 10 and 11 in the second, and the first value of
    // each starts chosen. An id thus tells both the option and the value.
    for (int s = 0; s < 2; ++s) {
        RVGoodsSkuCategoryItem spec;
        for (int v = 0; v < 2; ++v) {
            spec.skuList.append(
                RVGoodsSkuInfoItem{{}, {}, {}, QString::number(v), {}, v == 0, QString::number(s * 10 + v)});
        }
        item.infoItem.goodsSkuList.append(spec);
    }
    RVGoodsDetailBannerCell banner(UITableViewCellStyle::Default, RVGoodsDetailBannerCell::kReuseIdentifier);
    banner.resize(375, 900);
    banner.configBannerCell(item);
    QStringList reported;
    banner.skuChangeBlock = [&](const RVGoodsSkuInfoItem& value) { reported << value.sku_id; };
    banner.chooseValue(0, 1);
    banner.chooseValue(0, 1); // the chosen chip again asks again
    banner.chooseValue(5, 0); // no such section: nothing reported
    EXPECT_EQ(reported, QStringList({"1", "1"}));
    const auto& specs = banner.detailItem().infoItem.goodsSkuList;
    EXPECT_FALSE(specs[0].skuList[0].selected);
    EXPECT_TRUE(specs[0].skuList[1].selected);
    EXPECT_TRUE(specs[1].skuList[0].selected) << "the other option keeps its choice";
}

TEST(HomeViewsTest, TheTopBarFadesBetweenItsLayersAndTabsReportEvenWhenSelected) {
    VirtualTimeScope time;
    RVGoodsDetailMenuView bar;
    bar.resize(375, 88);
    struct Case {
        double fraction;
        double front;
        double behind;
    };
    // The front layer's alpha is 1 minus the fraction and the other layer's is the fraction
    // itself. The fraction is held to at most 1, so 2 gives 0 and 1 and not -1 and 2.
    for (const Case& c : {Case{0, 1, 0}, Case{0.5, 0.5, 0.5}, Case{2, 0, 1}}) {
        bar.configTopBarViewStatus(c.fraction);
        EXPECT_DOUBLE_EQ(UIView::alpha(bar.frontMenuContainerView()), c.front) << c.fraction;
        EXPECT_DOUBLE_EQ(UIView::alpha(bar.behindMenuContainerView()), c.behind) << c.fraction;
    }
    QList<int> tapped;
    bar.clickTabIndexBlock = [&](int index) { tapped << index; };
    bar.didClickRightLabel();
    bar.didClickRightLabel();
    bar.didClickLeftLabel();
    EXPECT_EQ(tapped, QList<int>({1, 1, 0}));
    bar.configTopBarViewSelectStatus(2);
    EXPECT_EQ(bar.rightLabel()->font().bold(), true) << "2 styles like 1";
    int backs = 0;
    bar.frontBackButton()->click(); // no block: nothing happens
    bar.clickBackBtnBlock = [&] { ++backs; };
    // The loop above ended with the front layer faded out; 0 brings it back before its button is
    // pressed.
    bar.configTopBarViewStatus(0);
    bar.frontBackButton()->click();
    EXPECT_EQ(backs, 1);
    bar.configRedPointViewShow(true);
    // isVisible() needs the parents on show too, so the bar must be shown before the point is
    // checked.
    bar.show();
    bar.configTopBarViewStatus(1);
    EXPECT_TRUE(bar.redPointView()->isVisible()) << "the red point does not fade";
}
