// Gallery screens of the paging and input widgets, driven as a user would.
#include "../core/KitTestHelpers.h"
#include "../lists/ListTestSupport.h"
#include "AttributedLabel.h"
#include "CategoryTitleView.h"
#include "ConstraintMaker.h"
#include "CycleScrollView.h"
#include "ImageUtilities.h"
#include "KeyboardTracker.h"
#include "PageControl.h"
#include "PagingView.h"
#include "RingLoadingView.h"
#include "RollingNoticeView.h"
#include "SoftKeyboard.h"
#include "SoftKeyboardView.h"
#include "StepSlider.h"
#include "UIAccessibilityAudit.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIView.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using list_tests::click;
using list_tests::drag;
using testing_support::saveScreenshot;

namespace {

const QColor kMainPrimary(0xFF, 0x17, 0x4B);
const QColor kTextBlack(0x1C, 0x19, 0x19);
const QColor kBackground(0xF6, 0xF6, 0xF6);

// The gradient fill covers the whole image, so its undefined starting pixels do not show. The
// gradient runs from the top-left corner to the bottom-right one, sized to the same 750 by 500 as
// the image.
QImage banner(const QColor& from, const QColor& to, const QString& text) {
    QImage image(750, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 750, 500);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    QFont font;
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// Order matters: the carousel reports a tapped banner by its place in this list, and
// ControlsScreen crops the first one.
QList<QImage> banners() {
    return {banner(QColor(0xFF, 0x5A, 0x5A), QColor(0xFF, 0xA0, 0x3C), QStringLiteral("分享赚奖金")),
            banner(QColor(0x3C, 0x8C, 0xFF), QColor(0x6E, 0xE0, 0xFF), QStringLiteral("新品上架")),
            banner(QColor(0x2E, 0xB8, 0x72), QColor(0xB4, 0xE6, 0x5A), QStringLiteral("兼职日结"))};
}

// Shared base style for the screens with a title bar. It sets the spacing, inset and indicator, so
// a screen that wants other values must set them after this call, as IncomeScreen does.
void configureTitleBar(CategoryTitleView* bar) {
    QFont font;
    font.setPixelSize(15);
    QFont selected = font;
    selected.setPixelSize(16);
    selected.setBold(true);
    bar->setCellSpacing(30);
    bar->setContentEdgeInsetLeft(16);
    bar->setAverageCellSpacingEnabled(false);
    bar->setBackgroundColor(Qt::white);
    bar->setTitleColor(kTextBlack);
    bar->setTitleSelectedColor(kMainPrimary);
    bar->setTitleFont(font);
    bar->setTitleSelectedFont(selected);
    // With the gradient on, a title's colour moves between kTextBlack and kMainPrimary while the
    // pages are dragged; the income test reads these in-between colours.
    bar->setTitleColorGradientEnabled(true);
    bar->setIndicators({CategoryIndicatorLine{kMainPrimary, 20, 2, -1, 0}});
}

// A goods list of one category: a table of rows that scrolls by itself.
class GoodsList : public UIViewController,
                  public PagingListContent,
                  public UITableViewDataSource,
                  public UITableViewDelegate {
public:
    explicit GoodsList(const QString& category) : m_category(category) {}
    QWidget* listView() override { return view(); }
    UIScrollView* listScrollView() override { return table(); }
    void listViewDidScrollCallback(ScrollCallback callback) override { m_callback = std::move(callback); }
    // m_table exists only after viewDidLoad, so the view is loaded on the first request. This lets
    // a container ask for listScrollView() before the page has been shown.
    UITableView* table() {
        loadViewIfNeeded();
        return m_table;
    }

protected:
    void viewDidLoad() override {
        m_table = new UITableView(UITableViewStyle::Plain, view());
        m_table->registerClass<UITableViewCell>(QStringLiteral("goods"));
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        m_table->setBackgroundColor(Qt::white);
        m_table->show();
        makeConstraints(m_table, [](ConstraintMaker& make) { make.edges().equalToSuperview(); });
        m_table->reloadData();
    }
    // Thirty rows of 64 make 1920 points of content, which gives each list plenty to scroll on its
    // own.
    int numberOfRowsInSection(UITableView*, int) override { return 30; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        UITableViewCell* cell =
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("goods"), indexPath);
        cell->textLabel()->setText(QStringLiteral("%1 · 商品 %2").arg(m_category).arg(indexPath.row + 1));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath&) override { return 64; }
    // The table may scroll before a container has registered its callback, and an empty callback
    // must not be called, hence the check. Once one is set, each scroll is passed on so that the
    // container can follow the list's offset.
    void scrollViewDidScroll(UIScrollView* scrollView) override {
        if (m_callback) {
            m_callback(scrollView);
        }
    }

private:
    QString m_category;
    UITableView* m_table = nullptr;
    ScrollCallback m_callback;
};

// Cells are recycled: the label is built on a cell's first use and found again afterwards as a
// child of contentView(). The text is set on each call, because a reused cell still carries the
// notice it had before.
class NoticeRows : public RollingNoticeViewDataSource {
public:
    int numberOfRowsForRollingNoticeView(RollingNoticeView*) override { return int(rows.size()); }
    RollingNoticeCell* rollingNoticeViewCellAtIndex(RollingNoticeView* view, int index) override {
        RollingNoticeCell* cell = view->dequeueReusableCellWithIdentifier(QStringLiteral("award"));
        auto* label = cell->contentView()->findChild<AttributedLabel*>();
        if (!label) {
            label = new AttributedLabel(cell->contentView());
            label->setGeometry(10, 0, 170, 24);
            QFont font;
            font.setPixelSize(12);
            label->setFont(font);
        }
        // An attribute in this builder applies to the run appended just before it, so the name is
        // white and the prize yellow. Row 0 reads "小林 奖金¥12".
        label->setAttributedText(AttributedStringBuilder()
                                     .append(rows.at(index).first)
                                     .color(Qt::white)
                                     .append(QStringLiteral(" 奖金¥%1").arg(rows.at(index).second))
                                     .color(QColor(0xFF, 0xFF, 0x00))
                                     .build());
        return cell;
    }
    QList<std::pair<QString, QString>> rows{{QStringLiteral("小林"), QStringLiteral("12")},
                                            {QStringLiteral("阿珍"), QStringLiteral("8.5")},
                                            {QStringLiteral("老周"), QStringLiteral("30")}};
};

// The home tab's shape: banner carousel with rolling award notices, a category bar that pins,
// and one goods list per category.
class HomeScreen : public UIViewController, public PagingViewDelegate, public CycleScrollViewDelegate {
public:
    HomeScreen() { setTitle(QStringLiteral("拿奖金")); }
    // These pointers are null until viewDidLoad; tests read them after push has brought the screen
    // up.
    PagingView* paging = nullptr;
    CycleScrollView* carousel = nullptr;
    RollingNoticeView* notice = nullptr;
    CategoryTitleView* bar = nullptr;
    QList<int> tappedBanners;
    // The bar takes its titles from this list and the paging view its page count, so the indexes
    // handed to titles.at stay in range: seven entries, 0 to 6.
    const QStringList titles{QStringLiteral("全部"), QStringLiteral("数码"), QStringLiteral("美妆"),
                             QStringLiteral("食品"), QStringLiteral("家居"), QStringLiteral("母婴"),
                             QStringLiteral("服饰")};

protected:
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), kBackground);
        // The header, and the bar further down, are created without a parent because the paging
        // view receives them through the delegate methods below. Those methods simply return the
        // pointers, so both widgets must exist before the paging view is built.
        m_header = new QWidget;
        UIView::setBackgroundColor(m_header, Qt::white);
        carousel = new CycleScrollView(m_header);
        // In a layout 375 wide, 10 + 355 leaves 10 on the right. Vertically, 7 + 180 leaves 7 at
        // the bottom of the 194-point header.
        carousel->setGeometry(10, 7, 355, 180);
        carousel->setBackgroundColor(kBackground);
        carousel->setBannerImageViewContentMode(UIViewContentMode::ScaleAspectFill);
        carousel->setPageDotColor(Qt::white);
        carousel->setCurrentPageDotColor(QColor(255, 255, 255, 153));
        carousel->setPageControlDotSize(QSize(4, 4));
        carousel->setDelegate(this);
        carousel->setLocalImages(banners());
        // As a child of the carousel, the notice lies over the banners' top-left corner and leaves
        // the rest of the banner free for taps. Its background alpha of 102 out of 255 gives 40%
        // black.
        notice = new RollingNoticeView(carousel);
        notice->setGeometry(0, 0, 180, 24);
        UIView::setBackgroundColor(notice, QColor(0, 0, 0, 102));
        notice->registerClass<RollingNoticeCell>(QStringLiteral("award"));
        // m_rows is a member, so the pointer handed over here stays valid while the screen is in
        // use. The cell class and the data source are both set before the reload, which needs them
        // to fetch a cell.
        notice->setDataSource(&m_rows);
        notice->reloadDataAndStartRoll();
        bar = new CategoryTitleView;
        bar->setTitles(titles);
        configureTitleBar(bar);
        paging = new PagingView(this, view());
        paging->listContainerView()->setParentViewController(this);
        paging->listContainerView()->setBackgroundColor(Qt::white);
        // Ties the bar to the pages, so that choosing a title changes the page and dragging a page
        // changes the selected title. The container belongs to the paging view, so the link can be
        // made only once that view has been built.
        bar->setListContainer(paging->listContainerView());
        paging->show();
        makeConstraints(paging, [](ConstraintMaker& make) { make.edges().equalToSuperview(); });
        paging->reloadData();
        bar->reloadData();
    }
    QWidget* tableHeaderViewInPagingView(PagingView*) override { return m_header; }
    int tableHeaderViewHeightInPagingView(PagingView*) override { return 194; }
    int heightForPinSectionHeaderInPagingView(PagingView*) override { return 40; }
    QWidget* viewForPinSectionHeaderInPagingView(PagingView*) override { return bar; }
    int numberOfListsInPagingView(PagingView*) override { return int(titles.size()); }
    PagingListContent* pagingViewInitListAtIndex(PagingView*, int index) override {
        return new GoodsList(titles.at(index));
    }
    void cycleScrollViewDidSelectItemAtIndex(CycleScrollView*, int index) override {
        tappedBanners.append(index);
    }

private:
    QWidget* m_header = nullptr;
    NoticeRows m_rows;
};

// The income screen's shape: a title bar of four equal cells over four pages.
class IncomeScreen : public UIViewController, public PagingListContainerViewDelegate {
public:
    IncomeScreen() { setTitle(QStringLiteral("我的收入")); }
    CategoryTitleView* bar = nullptr;
    PagingListContainerView* container = nullptr;

protected:
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), QColor(0xED, 0xED, 0xED));
        bar = new CategoryTitleView(view());
        bar->setTitles({QStringLiteral("全部"), QStringLiteral("已到账"), QStringLiteral("未到账"),
                        QStringLiteral("已失效")});
        // The shared style goes first, since it sets a spacing of 30 and an inset of 16 that the
        // next lines replace with 0. Four cells of 375 * 0.25 = 93.75 with no gaps then fill
        // exactly 375.
        configureTitleBar(bar);
        bar->setCellSpacing(0);
        bar->setContentEdgeInsetLeft(0);
        bar->setCellWidth(375 * 0.25);
        bar->setIndicators({CategoryIndicatorLine{kMainPrimary, 20, 2, -1, 5}});
        container = new PagingListContainerView(this, view());
        container->setParentViewController(this);
        bar->setListContainer(container);
        bar->show();
        container->show();
        makeConstraints(bar, [](ConstraintMaker& make) {
            make.top().left().right().equalToSuperview();
            make.height().equalTo(51);
        });
        // The container's top hangs on the bar's bottom edge, so the bar has to exist already; the
        // pages take whatever height the bar's 51 points leave.
        makeConstraints(container, [this](ConstraintMaker& make) {
            make.left().right().bottom().equalToSuperview();
            make.top().equalTo(bar, ConstraintAttribute::Bottom);
        });
        bar->reloadData();
        container->reloadData();
    }
    // Must agree with the number of titles given to the bar, so that each title has a page.
    int numberOfListsInListContainerView(PagingListContainerView*) override { return 4; }
    PagingListContent* listContainerViewInitListForIndex(PagingListContainerView*, int index) override {
        return new GoodsList(QStringLiteral("订单%1").arg(index));
    }
};

// An input bar that rides on the keyboard, over a message area.
class ComposerScreen : public UIViewController {
public:
    ComposerScreen() { setTitle(QStringLiteral("输入栏")); }
    QWidget* bar = nullptr;
    QLineEdit* field = nullptr;
    KeyboardTracker* tracker = nullptr;

protected:
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), QColor(0xED, 0xED, 0xED));
        bar = new QWidget(view());
        UIView::setBackgroundColor(bar, kBackground);
        field = new QLineEdit(bar);
        field->setPlaceholderText(QStringLiteral("说点什么"));
        field->setAccessibleName(QStringLiteral("消息"));
        // Inside the 53-point bar, 8 above and 37 of field leave 8 below. Across, 10 + 355 leaves
        // 10 on the right of a 375-point width.
        field->setGeometry(10, 8, 355, 37);
        bar->show();
        tracker = new KeyboardTracker(view());
        tracker->setTrackedBar(bar);
    }
    // Puts the bar at the bottom only while the keyboard is hidden. With the keyboard up the
    // tracker positions the bar, and a layout pass here would pull it back down to the bottom
    // edge. The null check covers a layout pass that comes before viewDidLoad.
    void viewDidLayoutSubviews() override {
        if (bar && !SoftKeyboard::shared().isVisible()) {
            bar->setGeometry(0, view()->height() - 53, view()->width(), 53);
        }
    }
};

// The small controls: step slider, ring indicator, attributed prices, 9-patch images.
class ControlsScreen : public UIViewController {
public:
    ControlsScreen() { setTitle(QStringLiteral("控件")); }
    StepSlider* slider = nullptr;
    AttributedLabel* sample = nullptr;

protected:
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), Qt::white);
        QFont font;
        font.setPixelSize(12);
        auto* price = new AttributedLabel(view());
        price->setGeometry(20, 20, 335, 30);
        // Each font, colour and strikethrough belongs to the run appended before it, so only ¥128
        // is grey and struck through.
        price->setAttributedText(AttributedStringBuilder()
                                     .append(QStringLiteral("¥"))
                                     .font(sized(13))
                                     .color(kTextBlack)
                                     .append(QStringLiteral("99.9"))
                                     .font(sized(20))
                                     .color(kTextBlack)
                                     .append(QStringLiteral("¥128"))
                                     .font(sized(14))
                                     .color(QColor(0xBD, 0xBD, 0xBD))
                                     .strikethrough(QColor(0xBD, 0xBD, 0xBD), 2)
                                     .build());
        auto* bonus = new AttributedLabel(view());
        bonus->setGeometry(20, 56, 335, 24);
        // None of the runs below sets a colour of its own, so this one applies to the whole text.
        bonus->setTextColor(kMainPrimary);
        bonus->setAttributedText(AttributedStringBuilder()
                                     .append(QStringLiteral("奖金:"))
                                     .font(sized(12))
                                     .append(QStringLiteral("¥3"))
                                     .font(sized(13))
                                     .append(QStringLiteral("起"))
                                     .font(sized(12))
                                     .build());

        sample = new AttributedLabel(view());
        sample->setGeometry(20, 100, 335, 130);
        sample->setFont(sized(23));
        // Zero lifts the line limit, so the text wraps as far as it needs; the slider test depends
        // on this to see the height grow.
        sample->setNumberOfLines(0);
        sample->setAttributedText(AttributedStringBuilder()
                                      .append(QStringLiteral("拖动下面的滑块，文字跟着变大变小。"))
                                      .lineSpacing(6)
                                      .build());
        slider = new StepSlider(view());
        slider->setGeometry(20, 240, 335, 60);
        slider->setLabels(
            {QStringLiteral("小"), QStringLiteral("标准"), QStringLiteral("大"), QStringLiteral("超大")});
        // Index 1 is 标准, whose entry in kSizes is 23, the size already set on the sample. The
        // signal is connected only after this call, so the lambda does not run for the starting
        // position and the two values have to be kept equal by hand.
        slider->setIndex(1);
        slider->setTrackColor(QColor(0xE5, 0xE5, 0xE5));
        slider->setTintColor(QColor(0xE5, 0xE5, 0xE5));
        slider->setSliderCircleColor(QColor(0x07, 0xC1, 0x60));
        slider->setLabelFont(sized(16));
        // The index goes straight into kSizes, so the array needs an entry for each slider label:
        // 0 gives 19 and 3 gives 49. Passing sample as the context object ends the connection when
        // the label is destroyed.
        QObject::connect(slider, &StepSlider::valueChanged, sample, [this](int index) {
            static const int kSizes[] = {19, 23, 35, 49};
            sample->setFont(sized(kSizes[index]));
        });

        auto* ringBack = new QWidget(view());
        ringBack->setGeometry(20, 330, 160, 100);
        UIView::setBackgroundColor(ringBack, Qt::black);
        auto* spinning = new RingLoadingView(RingLoadingView::Style::Spinning, ringBack);
        spinning->setGeometry(20, 30, 40, 40);
        spinning->startAnimating();
        auto* progress = new RingLoadingView(RingLoadingView::Style::Progress, ringBack);
        progress->setGeometry(100, 30, 40, 40);
        progress->setProgress(0.6);

        // A capsule 9-patch drawn small and stretched wide; a solid and a cropped picture.
        QImage capsule(24, 24, QImage::Format_ARGB32_Premultiplied);
        capsule.fill(Qt::transparent);
        QPainter painter(&capsule);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0xFF, 0xED, 0xEB));
        painter.setPen(QPen(kMainPrimary, 1));
        // A pen 1 pixel wide is centred on its path, so the 0.5 inset puts the stroke on the
        // outermost pixels, 0 to 1 and 23 to 24, instead of cutting half of it off. The radius of
        // 11.5 is half of 23, which makes the ends fully round.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 11.5, 11.5);
        // The painter has to let go of the image before it is read for the stretched copy.
        painter.end();
        auto* stretched = new QLabel(view());
        stretched->setPixmap(QPixmap::fromImage(
            image_utilities::stretched(capsule, QSize(160, 32), UIEdgeInsets{12, 12, 12, 12})));
        stretched->setGeometry(200, 330, 160, 32);
        auto* solid = new QLabel(view());
        solid->setPixmap(QPixmap::fromImage(image_utilities::imageWithColor(kBackground, QSize(60, 60))));
        solid->setGeometry(200, 372, 60, 60);
        auto* cropped = new QLabel(view());
        // The 750 by 500 banner is cropped to its 500 by 500 centre before it is scaled to 60 by
        // 60. Scaling it directly would squeeze the width.
        cropped->setPixmap(QPixmap::fromImage(
            image_utilities::resized(image_utilities::centerSquare(banners().first()), QSize(60, 60))));
        cropped->setGeometry(280, 372, 60, 60);
    }

private:
    static QFont sized(int pixels) {
        QFont font;
        font.setPixelSize(pixels);
        return font;
    }
};

// A plain root screen stays at the bottom of the stack, so a back swipe from a pushed screen has
// somewhere to land and the test can recognise it.
class PageWidgetsGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = new UIViewController;
        root->setTitle(QStringLiteral("组件"));
        navigation = new UINavigationController(root);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
    }
    // Works for a screen type with a default constructor. The push is not animated and is settled
    // before returning, so the caller can use the screen's widget pointers at once.
    template <typename Screen> Screen* push() {
        auto* screen = new Screen;
        navigation->pushViewController(screen, false);
        settle();
        return screen;
    }
    // A tap on the composer's field, through the window as the platform delivers it: only such a
    // press gives a field the focus (a press sent to the field itself does not), and the focus
    // brings the keyboard up.
    void tapField(ComposerScreen* composer) {
        // Qt reports keyboard focus only for a widget in the active window, so the window is
        // activated before the tap. The point (20, 15) lies inside the 355 by 37 field.
        QApplication::setActiveWindow(&window);
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          composer->field->mapTo(&window, QPoint(20, 15)));
        settle();
    }

    VirtualTimeScope time;
    UIWindow window;
    UIViewController* root = nullptr;
    UINavigationController* navigation = nullptr;
};

TEST_F(PageWidgetsGalleryTest, HomePagingWithCarouselNoticesAndAPinnedCategoryBar) {
    HomeScreen* home = push<HomeScreen>();
    saveScreenshot(&window, QStringLiteral("gallery-09-home-paging"));

    // Shown a second ago (the push settled): the first automatic step and the first roll are done.
    Clock::advance(1.6);
    EXPECT_EQ(home->carousel->currentIndex(), 1) << "the banners scroll by themselves";
    EXPECT_EQ(home->notice->currentIndex(), 1) << "the notices roll";
    // The centre, about (177, 89) in the carousel, is well below the 24-point notice, so the tap
    // reaches the banner. Index 1 is expected because the carousel has just moved there.
    const QPoint bannerCentre = home->carousel->mapTo(&window, home->carousel->rect().center());
    click(&window, bannerCentre);
    EXPECT_EQ(home->tappedBanners, QList<int>({1}));

    // Header and bar take 194 + 40 = 234 points, so a drag from 500 begins on a goods list. Its
    // 400 points upwards exceed the header's 194, enough to bring the bar to the top.
    const QPoint list = home->paging->mapTo(&window, QPoint(187, 500));
    auto finger = drag(&window, list, list - QPoint(0, 400), 16, 0.05, false);
    Clock::advance(0.3);
    // The finger has rested for 0.3 seconds and repeats its last position, so the lift carries no
    // speed that could start a fling.
    finger->moveTo(list - QPoint(0, 400));
    finger->lift(list - QPoint(0, 400));
    settle();
    EXPECT_DOUBLE_EQ(home->paging->mainTableView()->contentOffset().y(), home->paging->pinOffset());
    EXPECT_EQ(home->bar->mapTo(home->view(), QPoint(0, 0)).y(), 0) << "the category bar is pinned";
    saveScreenshot(&window, QStringLiteral("gallery-10-home-paging-pinned"));

    QAccessibleInterface* titles = QAccessible::queryAccessibleInterface(home->bar);
    // Counted from the end: with seven titles last, the fifth from the end is index 2, 美妆. This
    // stays right even if other children come before the titles.
    titles->child(titles->childCount() - 5)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(home->paging->listContainerView()->currentIndex(), 2);
    saveScreenshot(&window, QStringLiteral("gallery-11-home-paging-third-category"));
}

TEST_F(PageWidgetsGalleryTest, IncomeTabsDragBetweenPagesAndBackSwipeOnlyFromTheFirst) {
    IncomeScreen* income = push<IncomeScreen>();
    const QPoint middle = income->container->mapTo(&window, QPoint(300, 200));
    // The final false keeps the finger down so that the colours can be read in mid-drag, when
    // title 0 has begun to leave kMainPrimary and title 1 to leave kTextBlack.
    auto finger = drag(&window, middle, middle - QPoint(150, 0), 10, 0.05, false);
    saveScreenshot(&window, QStringLiteral("gallery-12-income-tabs-dragging"));
    EXPECT_NE(income->bar->titleColorAt(0), kMainPrimary);
    EXPECT_NE(income->bar->titleColorAt(1), kTextBlack) << "both titles are between their colours";
    finger->lift(middle - QPoint(150, 0));
    settle();
    EXPECT_EQ(income->bar->selectedIndex(), 1);

    // From the second page a rightward swipe pages back; from the first it leaves the screen.
    const QPoint left = income->container->mapTo(&window, QPoint(40, 200));
    drag(&window, left, left + QPoint(250, 0), 10, 0.05);
    settle();
    EXPECT_EQ(navigation->topViewController(), income);
    EXPECT_EQ(income->bar->selectedIndex(), 0);
    drag(&window, left, left + QPoint(300, 0), 10, 0.05);
    settle();
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(PageWidgetsGalleryTest, ComposerBarRidesOnTheKeyboardAndTheKeysType) {
    ComposerScreen* composer = push<ComposerScreen>();
    tapField(composer);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    ASSERT_TRUE(composer->field->hasFocus());
    const int keyboardTop = SoftKeyboard::shared().frame().top();
    // The point (0, height) is the bar's bottom edge, so equality means that the bar sits on the
    // keyboard with neither gap nor overlap.
    EXPECT_EQ(composer->bar->mapTo(&window, QPoint(0, composer->bar->height())).y(), keyboardTop);
    SoftKeyboardView* keys = SoftKeyboard::shared().view();
    for (const QString caption : {"n", "i", "空格", "h", "a", "o"}) {
        // The key list is read afresh for each caption and the loop is left right after the tap,
        // so no old key is used if a tap changes the layout. A caption that is not found taps
        // nothing, and the text check below then fails.
        for (const SoftKeyboardView::Key& key : keys->keys()) {
            if (key.caption == caption) {
                click(&window, keys->mapTo(&window, key.rect.center().toPoint()));
                break;
            }
        }
    }
    EXPECT_EQ(composer->field->text(), "ni hao");
    saveScreenshot(&window, QStringLiteral("gallery-13-composer-keyboard"));
    composer->field->clearFocus();
    settle();
    // With the focus gone the keyboard hides, and the bar's bottom edge must be back at the bottom
    // of the window.
    EXPECT_EQ(composer->bar->mapTo(&window, QPoint(0, composer->bar->height())).y(), window.height());
}

TEST_F(PageWidgetsGalleryTest, SmallControlsSliderRingAttributedTextAndImages) {
    ControlsScreen* controls = push<ControlsScreen>();
    Clock::advance(0.3);
    saveScreenshot(&window, QStringLiteral("gallery-14-controls"));
    // Measured while the font is still 23 pixels. The tap on stop 3 changes it to 49, and both
    // measurements use the width 335, so only the font can account for the difference.
    const int before = controls->sample->heightForWidth(335);
    const QPointF stop = controls->slider->stopCenter(3);
    click(&window, controls->slider->mapTo(&window, stop.toPoint()));
    EXPECT_EQ(controls->slider->index(), 3);
    EXPECT_GT(controls->sample->heightForWidth(335), before) << "the largest size takes more lines";
    saveScreenshot(&window, QStringLiteral("gallery-15-controls-largest-text"));
}

// The screens are pushed on top of one another without popping, so each audit also shows that the
// covered screens add no findings.
TEST_F(PageWidgetsGalleryTest, EveryScreenIsUsableWithAScreenReader) {
    push<HomeScreen>();
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString()) << "home";
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(&window), QString()) << "home";
    push<IncomeScreen>();
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString()) << "income";
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(&window), QString()) << "income";
    // Pushed over other screens, the field is not the window's first focus: only the tap brings
    // the keyboard up.
    ComposerScreen* composer = push<ComposerScreen>();
    tapField(composer);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible()) << "the keyboard is up";
    ASSERT_TRUE(composer->field->hasFocus());
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString()) << "composer";
    // An empty report could also mean that the keys were not visited at all. Finding the space key
    // by role and name shows that the audit reaches them.
    EXPECT_NE(UIAccessibilityAudit::find(SoftKeyboard::shared().view(), QAccessible::Button,
                                         QStringLiteral("空格")),
              nullptr)
        << "the audit meets the keys";
    EXPECT_EQ(UIAccessibilityAudit::report(SoftKeyboard::shared().view()), QString()) << "keyboard";
    EXPECT_EQ(UIAccessibilityAudit::keyboardReport(&window), QString()) << "composer";
    // Puts the keyboard away so that the next screen is audited without it.
    composer->field->clearFocus();
    settle();
    push<ControlsScreen>();
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString()) << "controls";
}

TEST_F(PageWidgetsGalleryTest, JobCardsCarouselWithCustomPagesAndDots) {
    class JobCards : public UIViewController, public CycleScrollViewDelegate {
    public:
        CycleScrollView* cards = nullptr;
        QList<int> opened;

    protected:
        void viewDidLoad() override {
            UIView::setBackgroundColor(view(), kBackground);
            cards = new CycleScrollView(view());
            cards->setGeometry(0, 20, 375, 142);
            cards->setAutoScroll(false);
            cards->setPageDotColor(QColor(0xCC, 0xCC, 0xCC));
            cards->setCurrentPageDotColor(kMainPrimary);
            cards->setDelegate(this);
            // The strings are job names and not addresses; setupCustomPageView reads them back as
            // text. The delegate is set first, so it can supply the pages when the list arrives.
            cards->setImageURLStringsGroup(
                {QStringLiteral("促销"), QStringLiteral("客服"), QStringLiteral("仓管")});
        }
        QWidget* customPageViewForCycleScrollView(CycleScrollView*) override {
            auto* card = new QLabel;
            card->setAlignment(Qt::AlignCenter);
            card->setStyleSheet(
                QStringLiteral("background: white; border-radius: 10px; margin: 8px 16px 24px 16px;"
                               "font-size: 18px; color: #1C1919;"));
            return card;
        }
        void setupCustomPageView(QWidget* page, int index, CycleScrollView* view) override {
            // The cast is valid because customPageViewForCycleScrollView creates its pages as
            // QLabel; the two must change together. For index 2 the text becomes "仓管 · 日结
            // ¥200-300".
            static_cast<QLabel*>(page)->setText(
                QStringLiteral("%1 · 日结 ¥200-300").arg(view->imageURLStringsGroup().at(index)));
        }
        void cycleScrollViewDidSelectItemAtIndex(CycleScrollView*, int index) override {
            opened.append(index);
        }
    };
    auto* jobs = new JobCards;
    navigation->pushViewController(jobs, false);
    settle();
    QAccessibleInterface* dots = QAccessible::queryAccessibleInterface(jobs->cards->pageControl());
    ASSERT_EQ(dots->childCount(), 3);
    dots->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(jobs->cards->currentIndex(), 2);
    // The point (187, 70) is the middle of the 375 by 142 carousel, so the tap lands on the card
    // now showing, and its index is the one recorded.
    click(&window, jobs->cards->mapTo(&window, QPoint(187, 70)));
    EXPECT_EQ(jobs->opened, QList<int>({2}));
    // The home carousel moves on well within ten seconds, so this wait would change the index if
    // automatic scrolling were still running.
    Clock::advance(10);
    EXPECT_EQ(jobs->cards->currentIndex(), 2) << "automatic scrolling is off";
    saveScreenshot(&window, QStringLiteral("gallery-16-job-cards"));
}

} // namespace
