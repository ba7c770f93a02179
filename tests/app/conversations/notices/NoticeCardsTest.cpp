// The notice cards: what each template shows from its data, the link area, the time pill, card 6's
// optional texts and link rows, colours the server gets wrong, and the five-minute time marks.
#include "AttributedLabel.h"
#include "RVMessageTemplate1Cell.h"
#include "RVMessageTemplate2Cell.h"
#include "RVMessageTemplate3Cell.h"
#include "RVMessageTemplate4Cell.h"
#include "RVMessageTemplate5Cell.h"
#include "RVMessageTemplate6Cell.h"
#include "RVNoticeCardBackgroundView.h"
#include "RVNoticeLinkArea.h"
#include "RVNoticeTimeMarks.h"
#include "TestSupport.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds notices from small key-to-text maps, binds them to the real card cells and checks the
// resulting texts, colours, positions and taps. Most tests go through bound(), which binds first
// and sizes afterwards, because a card's height depends on its data. Tests about reuse bind one
// cell again and again, so anything left over from the previous notice shows up. The last test
// needs no cell and checks which notices in a list get a time.
QVariantMap text(const QString& value, const QString& color = QStringLiteral("#1C1919")) {
    return {{"text", value}, {"color", color}};
}

// The colour is written without a leading "#", so tests that read the link's colour also cover
// that spelling.
QVariantMap linkData() {
    return {{"page", "vesk://webview"},
            {"key1", "http://example.invalid/"},
            {"link_title", text("查看订单", "FF0000")}};
}

// The maps are taken by value and moved into the item, so callers can pass the same data to
// several notices. Without a link map the card's link area has no height.
std::shared_ptr<RVNoticeMessageItem> notice(const QString& tplId, QVariantMap data, QVariantMap link = {},
                                            bool showsTime = false) {
    auto item = std::make_shared<RVNoticeMessageItem>();
    item->tplId = tplId;
    item->tplParamer = std::move(data);
    item->linkParamer = std::move(link);
    item->timeDisplayStatus = showsTime;
    item->time = 1'700'000'000;
    return item;
}

// Binds a cell at the list's width and lays it out at its own height, as the table does.
template <typename Cell> std::unique_ptr<Cell> bound(const std::shared_ptr<RVNoticeMessageItem>& item) {
    auto cell = std::make_unique<Cell>(UITableViewCellStyle::Default, QStringLiteral("id"));
    // The 300 is a provisional height; the real one is known only after binding.
    cell->resize(375, 300);
    cell->show();
    cell->configMessageTypeItem(item);
    // Rounds up so that a fractional height does not cut off the last row of pixels. It must
    // follow configMessageTypeItem(), since a time pill or a link area changes the answer.
    cell->resize(375, int(std::ceil(cell->fittingHeight(375))));
    testing_support::processEvents();
    return cell;
}

// Maps through all parents up to the card's container, so views nested at different depths can be
// compared in the same coordinates.
QRect inContainer(RVBaseMessageCell* cell, QWidget* view) {
    return QRect(view->mapTo(cell->container(), QPoint(0, 0)), view->size());
}

} // namespace

TEST(NoticeCards, EveryTemplateFillsItsLabelsFromItsKeysInOrder) {
    const QVariantMap data{{"key_1", text("一")}, {"key_2", text("二")}, {"key_3", text("三")},
                           {"key_4", text("四")}, {"key_5", text("五")}, {"key_6", text("六")}};
    auto one = bound<RVMessageTemplate1Cell>(notice("1", data));
    EXPECT_EQ(one->titleLabel()->text(), "一");
    EXPECT_EQ(one->orderAmountLabel()->text(), "二");
    EXPECT_EQ(one->tipLabel1()->text(), "三");
    EXPECT_EQ(one->offAmountLabel()->text(), "四");
    EXPECT_EQ(one->tipLabel2()->text(), "五");
    EXPECT_EQ(one->subTitleLabel()->text(), "六");
    // The two figures sit side by side, each tip under its figure.
    EXPECT_LE(inContainer(one.get(), one->orderAmountLabel()).right(),
              inContainer(one.get(), one->offAmountLabel()).left());
    // QRect::bottom() is the last row inside the rectangle, so the + 1 reaches the edge and the +
    // 2 is the actual gap.
    EXPECT_EQ(inContainer(one.get(), one->tipLabel1()).top(),
              inContainer(one.get(), one->orderAmountLabel()).bottom() + 1 + 2);

    // The same key does not mean the same label on every card: the title is key_2 here but key_1
    // on cards 1, 3 and 4.
    auto two = bound<RVMessageTemplate2Cell>(notice("2", data));
    EXPECT_EQ(two->titleLabel()->text(), "二");
    EXPECT_EQ(two->subTitleLabel()->text(), "三");
    auto three = bound<RVMessageTemplate3Cell>(notice("3", data));
    EXPECT_EQ(three->titleLabel()->text(), "一");
    EXPECT_EQ(three->subTitleLabel()->text(), "二");
    EXPECT_EQ(three->tipLabel()->text(), "三");
    auto four = bound<RVMessageTemplate4Cell>(notice("4", data));
    EXPECT_EQ(four->titleLabel()->text(), "一");
    EXPECT_EQ(four->subTitleLabel()->text(), "二");
    auto five = bound<RVMessageTemplate5Cell>(notice("5", data));
    // key_1 goes to a text not checked here; the row's accessible name in the next test does
    // include it.
    EXPECT_EQ(five->amountLabel()->text(), "二");
    EXPECT_EQ(five->typeLabel()->text(), "三");
    EXPECT_EQ(five->subTitleLabel()->text(), "四");
}

TEST(NoticeCards, TheRowReadsItsTextsInTheCardsOrderWithTheLinkLast) {
    const QVariantMap data{{"key_1", text("一")}, {"key_2", text("二")}, {"key_3", text("三")},
                           {"key_4", text("四")}, {"key_5", text("五")}, {"key_6", text("六")}};
    auto one = bound<RVMessageTemplate1Cell>(notice("1", data, linkData()));
    EXPECT_EQ(one->accessibleName(), "一, 二, 三, 四, 五, 六, 查看订单");
    auto five = bound<RVMessageTemplate5Cell>(notice("5", data, linkData(), true));
    // The expected time is taken from the label itself, so the test does not depend on the time
    // zone or format. Only four of the six texts are read out on this card.
    EXPECT_EQ(five->accessibleName(), five->timeLabel()->text() + ", 一, 二, 三, 四, 查看订单");
}

TEST(NoticeCards, TheLinkAreaFollowsTheLinkDataAcrossReuse) {
    const QVariantMap data{{"key_1", text("标题")}, {"key_2", text("正文")}};
    RVMessageTemplate4Cell cell(UITableViewCellStyle::Default, "id");
    cell.resize(375, 300);
    struct Case {
        QVariantMap link;
        double height;
        QString label;
    };
    // The order matters because a single cell is bound to each case in turn: link, no link, link
    // again. A height or title that is not reset on binding fails the following case.
    const Case cases[] = {
        {linkData(), 48, "查看订单"},
        {{}, 0, ""},
        {linkData(), 48, "查看订单"},
        // Keys but no "link_title": the area shows, with an empty text.
        {{{"page", "vesk://index"}}, 48, ""},
    };
    for (const Case& c : cases) {
        cell.configMessageTypeItem(notice("4", data, c.link));
        EXPECT_EQ(cell.expendView()->areaHeight(), c.height);
        EXPECT_EQ(cell.expendView()->expendLabel()->text(), c.label);
    }
    cell.configMessageTypeItem(notice("4", data, linkData()));
    const double withLink = cell.fittingHeight(375);
    cell.configMessageTypeItem(notice("4", data));
    // Comparing two heights of the same cell isolates the link area's share, whatever the texts
    // above it need.
    EXPECT_DOUBLE_EQ(withLink - cell.fittingHeight(375), 48);
    cell.configMessageTypeItem(notice("4", data, linkData()));
    EXPECT_EQ(cell.expendView()->expendLabel()->textColor(), QColor(0xFF, 0, 0));
}

TEST(NoticeCards, TheTimePillAddsFortyPointsAboveTheCard) {
    const QVariantMap data{{"key_1", text("标题")}, {"key_2", text("正文")}};
    auto without = bound<RVMessageTemplate4Cell>(notice("4", data));
    auto with = bound<RVMessageTemplate4Cell>(notice("4", data, {}, true));
    EXPECT_EQ(without->container()->y(), 12);
    // The pill's top margin of 16, its height of 24 and a gap of 12 give 52, against 12 without a
    // time. The difference is the 40 that fittingHeight() must also add, or the card would not fit
    // its row.
    EXPECT_EQ(with->container()->y(), 16 + 24 + 12);
    EXPECT_EQ(with->timeContainer()->height(), 24);
    EXPECT_EQ(with->timeContainer()->y(), 16);
    EXPECT_TRUE(without->timeContainer()->isHidden());
    EXPECT_DOUBLE_EQ(with->fittingHeight(375) - without->fittingHeight(375), 40);
    // The pill is 20 wider than its text.
    EXPECT_EQ(with->timeContainer()->width(), with->timeLabel()->sizeHint().width() + 20);
}

TEST(NoticeCards, PressingSwapsTheCardPictureOnly) {
    auto cell = bound<RVMessageTemplate4Cell>(notice("4", {{"key_1", text("标题")}}, {}, true));
    // The pill is compared pixel by pixel before and during the press, so any change in its look
    // fails the test, not just a changed property.
    const QImage pillBefore = cell->timeContainer()->grab().toImage();
    cell->setHighlighted(true);
    EXPECT_TRUE(cell->cardBackground()->isHighlighted());
    EXPECT_EQ(cell->timeContainer()->grab().toImage(), pillBefore);
    cell->setHighlighted(false);
    EXPECT_FALSE(cell->cardBackground()->isHighlighted());
}

TEST(NoticeCards, ColoursTheServerGetsWrongUseThePaletteFallback) {
    const QColor fallback = QColor::fromRgba(UIColorXXKit::kInvalidHexFallback);
    struct Case {
        QVariant entry;
        QColor expected;
    };
    // Three digits are doubled, so F00 becomes FF0000. With eight digits the alpha comes first:
    // FFFF0000 is alpha FF followed by red. Characters that are not hex, a length of five, a
    // missing colour and an entry that is not a map all end at the fallback.
    const Case cases[] = {
        {text("红", "FF0000"), QColor(0xFF, 0, 0)},
        {text("红", "#FF0000"), QColor(0xFF, 0, 0)},
        {text("红", "F00"), QColor(0xFF, 0, 0)},
        {text("红", "FFFF0000"), QColor(0xFF, 0, 0)},
        {text("坏", "#GG0000"), fallback},
        {text("坏", "12345"), fallback},
        {text("空", ""), fallback},
        {QVariantMap{{"text", "无色"}}, fallback},
        {QVariant(QStringLiteral("not a map")), fallback},
        {QVariant(), fallback},
    };
    for (const Case& c : cases) {
        // The same entry serves as title and link title, so each case checks the colour in the
        // card's label and in the link area.
        auto cell =
            bound<RVMessageTemplate3Cell>(notice("3", {{"key_1", c.entry}}, {{"link_title", c.entry}}));
        EXPECT_EQ(cell->titleLabel()->textColor(), c.expected)
            << c.entry.toMap().value("color").toString().toStdString();
        EXPECT_EQ(cell->expendView()->expendLabel()->textColor(), c.expected);
    }
}

TEST(NoticeCards, MissingKeysLeaveLabelsEmptyInTheirPlace) {
    auto full = bound<RVMessageTemplate3Cell>(
        notice("3", {{"key_1", text("a")}, {"key_2", text("b")}, {"key_3", text("c")}}));
    auto empty = bound<RVMessageTemplate3Cell>(notice("3", {}));
    EXPECT_EQ(empty->titleLabel()->text(), "");
    // An empty label keeps the height of its line, so the tip sits equally low whether or not the
    // two texts above it have arrived.
    EXPECT_EQ(empty->tipLabel()->y(), full->tipLabel()->y());
}

TEST(NoticeCards, TextSpacingAndLineLimits) {
    // Seven characters repeated twelve times make 84, more than a single line holds at the list's
    // width.
    const QString longText = QString(QStringLiteral("很长的说明文字")).repeated(12);
    auto two = bound<RVMessageTemplate2Cell>(notice("2", {{"key_3", text(longText)}}));
    EXPECT_DOUBLE_EQ(two->subTitleLabel()->attributedText().lineSpacing(), 3);
    EXPECT_GT(two->subTitleLabel()->height(), 2 * two->subTitleLabel()->fontMetrics().height());
    auto emptyTwo = bound<RVMessageTemplate2Cell>(notice("2", {{"key_3", text("")}}));
    EXPECT_DOUBLE_EQ(emptyTwo->subTitleLabel()->attributedText().lineSpacing(), 0);
    auto three = bound<RVMessageTemplate3Cell>(notice("3", {{"key_3", text(longText)}}));
    EXPECT_EQ(three->tipLabel()->numberOfLines(), 1);
    // The same long text that wraps on card 2 must stay below two line heights here, so the limit
    // really takes effect in the layout.
    EXPECT_LT(three->tipLabel()->height(), 2 * three->tipLabel()->fontMetrics().height());
    // Card 2's picture keeps 145 : 335 at any width.
    for (int width : {375, 320, 414}) {
        // fittingHeight() runs before the resize, while the cell still has its old width, so it
        // has to answer for the width it is given. The ratio is checked to within 1 because widget
        // heights are whole numbers.
        two->resize(width, int(two->fittingHeight(width)));
        EXPECT_NEAR(two->picView()->height(), two->picView()->width() * 145.0 / 335.0, 1.0) << width;
    }
    // Card 5's amount stays centred in the card.
    auto five = bound<RVMessageTemplate5Cell>(notice("5", {{"key_2", text("¥1")}}));
    EXPECT_EQ(inContainer(five.get(), five->amountLabel()).center().x(), five->container()->width() / 2);
}

TEST(NoticeCards, TheBannerPictureFillsItsBoxWithOnlyTheTopCornersCurved) {
    auto two = bound<RVMessageTemplate2Cell>(notice("2", {{"key_2", text("活动")}}));
    // Has the picture's own 145 : 335 proportions, so filling the box needs no noticeable cropping
    // or stretching.
    QImage red(335, 145, QImage::Format_RGB32);
    red.fill(Qt::red);
    two->picView()->setImage(red);
    testing_support::processEvents();
    const QImage shot = two->grab().toImage();
    // Expressed in the cell's coordinates because the screenshot is of the whole cell. Points and
    // image pixels agree only at a device pixel ratio of 1.
    const QRect box(two->picView()->mapTo(two.get(), QPoint(0, 0)), two->picView()->size());
    const auto isRed = [&](QPoint at) { return shot.pixelColor(at) == QColor(Qt::red); };
    EXPECT_TRUE(isRed(box.center()));
    // The lower corners are sampled one row above the edge and must be red, as must the middle of
    // the top edge; only the two upper corners may show something else.
    EXPECT_TRUE(isRed(box.bottomLeft() + QPoint(0, -1)));
    EXPECT_TRUE(isRed(box.bottomRight() + QPoint(0, -1)));
    EXPECT_TRUE(isRed(QPoint(box.center().x(), box.top() + 1)));
    EXPECT_FALSE(isRed(box.topLeft()));
    EXPECT_FALSE(isRed(box.topRight()));
}

TEST(NoticeCards, LineBreaksInACardTextStartNewLines) {
    const QString broken = QStringLiteral("周六 09:00\n工作地点");
    auto three = bound<RVMessageTemplate3Cell>(notice("3", {{"key_2", text(broken)}}));
    auto oneLine =
        bound<RVMessageTemplate3Cell>(notice("3", {{"key_2", text(QString(broken).remove('\n'))}}));
    // The control has the same characters without the break, so the extra height can only come
    // from the break.
    EXPECT_GT(three->subTitleLabel()->height(), oneLine->subTitleLabel()->height());
}

TEST(NoticeCards, CardSixPlacesItsOptionalTextsAndLinkRows) {
    struct Case {
        QStringList keys;
        int infoGap;   // below the view above it; -1 hidden
        int reasonGap; // -1 hidden
    };
    // key_3 is the info text and key_4 the reason. Info sits 12 below the title but only 7 below a
    // subtitle, while the reason keeps 17 below whichever of the two is last.
    const Case cases[] = {
        {{"key_1", "key_3"}, 12, -1},
        {{"key_1", "key_2", "key_3"}, 7, -1},
        {{"key_1", "key_2", "key_4"}, -1, 17},
        {{"key_1", "key_4"}, -1, 17},
    };
    for (const Case& c : cases) {
        QVariantMap data;
        for (const QString& key : c.keys) {
            data.insert(key, text(key));
        }
        auto cell = bound<RVMessageTemplate6Cell>(notice("8", data));
        // The gap is measured from the subtitle when key_2 is present and from the title
        // otherwise. The casts give both branches the common type that the conditional needs.
        QWidget* above = c.keys.contains("key_2") ? static_cast<QWidget*>(cell->subTitleLabel())
                                                  : static_cast<QWidget*>(cell->titleLabel());
        EXPECT_EQ(cell->infoLabel()->isHidden(), c.infoGap < 0);
        EXPECT_EQ(cell->reasonLabel()->isHidden(), c.reasonGap < 0);
        if (c.infoGap >= 0) {
            // Uses y() + height(), the true lower edge, so no correction by one is needed as with
            // QRect::bottom().
            EXPECT_EQ(cell->infoLabel()->y() - (above->y() + above->height()), c.infoGap)
                << c.keys.join(",").toStdString();
        }
        if (c.reasonGap >= 0) {
            EXPECT_EQ(cell->reasonLabel()->y() - (above->y() + above->height()), c.reasonGap);
        }
    }

    auto withRows = notice("8", {{"key_1", text("标题")}}, linkData());
    for (int i = 0; i < 3; ++i) {
        withRows->tplLinkList << QVariantMap{{"page", "vesk://index"},
                                             {"link_title", text(QString::number(i))}};
    }
    auto cell = bound<RVMessageTemplate6Cell>(withRows);
    // Stops the test here on a wrong count, because the lines below index the rows directly.
    ASSERT_EQ(cell->linkRows().size(), 3u);
    const int titleBottom = cell->titleLabel()->y() + cell->titleLabel()->height();
    // Measured from the title's lower edge, the rows start at 17, 61 and 105, and the link area
    // follows directly at 149.
    EXPECT_EQ(cell->linkRows()[0]->y(), titleBottom + 17);
    EXPECT_EQ(cell->linkRows()[1]->y(), cell->linkRows()[0]->y() + 44);
    EXPECT_EQ(cell->linkRows()[2]->height(), 44);
    EXPECT_EQ(cell->expendView()->y(), cell->linkRows()[2]->y() + 44);
    int tapped = -1;
    std::shared_ptr<RVNoticeMessageItem> tappedNotice;
    // The block captures by reference, so both variables must live as long as taps can arrive.
    cell->setTapLinkListViewBlock([&](const std::shared_ptr<RVNoticeMessageItem>& item, int index) {
        tappedNotice = item;
        tapped = index;
    });
    cell->show();
    // A point halfway down the 44-high second row, so the expected index is 1.
    QTest::mouseClick(cell->linkRows()[1], Qt::LeftButton, {}, QPoint(100, 22));
    testing_support::processEvents();
    EXPECT_EQ(tapped, 1);
    // Compares pointers: the block must hand over the very notice that was bound, not an equal
    // copy.
    EXPECT_EQ(tappedNotice, withRows);

    // Rebinding drops the old rows; without rows the link area sits 17 below the last text.
    auto oneRow = notice("8", {{"key_1", text("标题")}});
    // A link entry whose title has neither text nor colour still takes up a row.
    oneRow->tplLinkList << QVariantMap{{"link_title", QVariantMap{}}};
    cell->configMessageTypeItem(oneRow);
    EXPECT_EQ(cell->linkRows().size(), 1u);
    cell->configMessageTypeItem(notice("8", {{"key_1", text("标题")}}));
    EXPECT_TRUE(cell->linkRows().empty());
    // titleBottom is still valid because the title text is unchanged. The link area keeps its
    // place below the title although this notice has no link and the area's height is 0.
    EXPECT_EQ(cell->expendView()->y(), titleBottom + 17);
    EXPECT_EQ(cell->expendView()->areaHeight(), 0);
}

TEST(NoticeTimeMarks, ATimeShowsOncePerFiveMinuteStretch) {
    struct Case {
        std::vector<double> times; // newest first
        std::vector<bool> shown;
    };
    const double ten = 36000;
    // Distances are measured from the last time shown, and more than 300 seconds are needed: 301
    // shows, exactly 300 does not. In the third case 400 shows and becomes the new reference, so
    // 600 is only 200 away and stays hidden; measured from the first notice it would show.
    const Case cases[] = {
        {{ten, ten - 120, ten - 301}, {true, false, true}},
        {{ten, ten - 120, ten - 300}, {true, false, false}},
        {{ten, ten - 200, ten - 400, ten - 600}, {true, false, true, false}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        RVNoticeList page;
        for (double time : c.times) {
            auto item = std::make_shared<RVNoticeMessageItem>();
            item->time = time;
            page.push_back(item);
        }
        // A null anchor means nothing is listed yet, so the first notice of the page shows its
        // time.
        const RVNoticeList marked = RVNoticeTimeMarks::configTimeStatusWithNewList(page, nullptr);
        // The sizes must match before the loop indexes c.shown by the positions in marked.
        ASSERT_EQ(marked.size(), c.shown.size());
        for (size_t i = 0; i < marked.size(); ++i) {
            EXPECT_EQ(marked[i]->timeDisplayStatus, c.shown[i]) << i;
        }
    }
    // A next page goes on from the last notice already listed.
    auto anchor = std::make_shared<RVNoticeMessageItem>();
    anchor->time = ten;
    auto next = std::make_shared<RVNoticeMessageItem>();
    next->time = ten - 100;
    // Only 100 seconds separate this notice from the anchor, so it stays without a time although
    // it is the first of its page.
    EXPECT_FALSE(RVNoticeTimeMarks::configTimeStatusWithNewList({next}, anchor).front()->timeDisplayStatus);
}
