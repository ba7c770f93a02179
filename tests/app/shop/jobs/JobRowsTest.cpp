// The job row of the jobs tab, the home carousel's job card and the sign-up form row: what they
// show for a job, reuse, and what their buttons do.
#include "AttributedLabel.h"
#include "AttributedString.h"
#include "Clock.h"
#include "CycleScrollView.h"
#include "DeviceProfile.h"
#include "RVCountDownButton.h"
#include "RVFindJobDetailCell.h"
#include "RVFindJobDetailHead.h"
#include "RVFindJobDetailItem.h"
#include "RVFindJobListCell.h"
#include "RVGradientButton.h"
#include "RVHomePageContainerHead.h"
#include "RVHomePageJobCardSlot.h"
#include "RVHomePageJobCycleCell.h"
#include "RVJobCardContent.h"
#include "RVJobScreens.h"
#include "RVJobTagView.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The lowest and highest pay are equal on purpose: the text still shows both, as 180-180. The time
// text ends in a comma because the address is joined directly behind it.
RVFindJobListItem job(int jobType, bool urgent, int status, bool percent = false, const QString& need = "5") {
    RVFindJobListItem item;
    item.job_id = QStringLiteral("1001");
    item.title = QStringLiteral("品牌快闪店执行（日结）");
    item.min_salary = QStringLiteral("180");
    item.max_salary = QStringLiteral("180");
    item.is_percent = percent;
    item.need_num = need;
    item.job_type = jobType;
    item.is_urgent = urgent;
    item.status = status;
    item.job_time_describe = QStringLiteral("周六周日 10:00-18:00，");
    item.job_addr = QStringLiteral("上海·浦东新区陆家嘴正大广场");
    return item;
}

// Looks at direct children only, in child order, and does not ask whether they show. A tag that
// was merely hidden on reuse would therefore still be listed.
QStringList tags(QWidget* card) {
    QStringList titles;
    for (auto* tag : card->findChildren<RVJobTagView*>(Qt::FindDirectChildrenOnly)) {
        titles << tag->titleLabel()->text();
    }
    return titles;
}

// Shows the row at a phone's width with its own measured height.
void place(RVFindJobListCell& cell) {
    cell.resize(375, int(cell.fittingHeight(375)));
    cell.show();
    // Lets the pending layout run, so that positions read after this are the final ones.
    processEvents();
}

} // namespace

TEST(JobRow, TagsFollowTheKindAndUrgencyAndNoneSurviveReuse) {
    struct Case {
        const char* name;
        int jobType;
        bool urgent;
        QStringList tags;
    };
    // Job type 1 is the one of these that brings the sales tag; urgency adds its own tag after it,
    // whatever the type.
    const Case cases[] = {{"sales and urgent", 1, true, {"销售", "急招"}},
                          {"sales", 1, false, {"销售"}},
                          {"urgent", 3, true, {"急招"}},
                          {"neither", 2, false, {}}};
    // One cell goes through all the cases, from two tags down to none, so a tag left from the job
    // before would be found.
    RVFindJobListCell cell(UITableViewCellStyle::Default, RVFindJobListCell::kReuseIdentifier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell.configList(job(c.jobType, c.urgent, 1));
        place(cell);
        QWidget* card = cell.contaienrView();
        EXPECT_EQ(tags(card), c.tags);
        const auto placed = card->findChildren<RVJobTagView*>(Qt::FindDirectChildrenOnly);
        if (!placed.isEmpty()) {
            // 10 under the pay's 16-point line, which lies 8 under the title.
            const QWidget* title = cell.content().titleLabel();
            // QRect's bottom() is y + height - 1, hence the 1. The first tag then lies 8 + 16 + 10
            // = 34 under the title's end.
            EXPECT_EQ(placed[0]->y(), title->geometry().bottom() + 1 + 8 + 16 + 10);
            EXPECT_EQ(placed[0]->x(), cell.content().titleLabel()->x());
            EXPECT_EQ(placed[0]->height(), 16);
        }
        if (placed.size() == 2) {
            // right() is one short of the real edge in the same way, which leaves a gap of 5
            // between the tags.
            EXPECT_EQ(placed[1]->x(), placed[0]->geometry().right() + 1 + 5);
            EXPECT_EQ(placed[1]->geometry().center().y(), placed[0]->geometry().center().y());
        }
        // Spaces become hyphens for the picture's name, so "sales and urgent" is saved as
        // jobs-row-sales-and-urgent.
        saveScreenshot(&cell, QStringLiteral("jobs-row-%1").arg(QString(c.name).replace(' ', '-')));
    }
}

TEST(JobRow, TextsAndTheButtonFollowTheJob) {
    RVFindJobListCell cell(UITableViewCellStyle::Default, RVFindJobListCell::kReuseIdentifier);
    struct Case {
        int status;
        bool enabled;
        const char* title;
    };
    // Status 1 is the open one; 0 and 2 both disable the button and change its title.
    for (const Case& c : {Case{1, true, "我要接单"}, Case{0, false, "已结单"}, Case{2, false, "已结单"}}) {
        cell.configList(job(1, false, c.status));
        EXPECT_EQ(cell.content().jobBtn()->isEnabled(), c.enabled);
        EXPECT_EQ(cell.content().jobBtn()->title(), c.title);
    }
    // The number of people is read from the start of the text, so an empty text and one without
    // digits both show 0.
    for (const auto& [need, shown] :
         {std::pair{"5", "限5人"}, std::pair{"", "限0人"}, std::pair{"若干", "限0人"}}) {
        cell.configList(job(2, false, 1, false, QString::fromUtf8(need)));
        EXPECT_EQ(cell.content().limitLabel()->text(), QString::fromUtf8(shown));
    }
    cell.configList(job(2, false, 1, false));
    EXPECT_EQ(cell.content().dateLabel()->text(), "周六周日 10:00-18:00，上海·浦东新区陆家嘴正大广场");
    const AttributedString plain = RVJobCardContent::priceText("180", "180", false);
    // The size is asserted before the first run is indexed. The price is split in two runs so that
    // its first part can have the main colour.
    ASSERT_EQ(plain.runs().size(), 2);
    EXPECT_EQ(plain.string(), "180-180元/天");
    EXPECT_EQ(plain.runs()[0].color, UIColorXXKit::mainPrimary());
    EXPECT_EQ(RVJobCardContent::priceText("150", "200", true).string(), "150-200元/天+提成");

    // A long place wraps and makes the row taller.
    RVFindJobListItem longPlace = job(1, true, 1);
    // Measured while the cell still holds the job with the short place, before the long one is
    // set.
    const double oneLine = cell.fittingHeight(375);
    longPlace.job_addr = QStringLiteral(
        "上海·浦东新区张江高科技园区博云路2号浦软大厦一楼大堂（地铁2号线张江高科站3号口出步行约500米）");
    cell.configList(longPlace);
    EXPECT_GT(cell.fittingHeight(375), oneLine);
    place(cell);
    // With the last text line ending 13 above the card's bottom, the card has grown by what the
    // wrapped text needs and nothing is cut off.
    EXPECT_EQ(cell.content().dateLabel()->geometry().bottom() + 1 + 13, cell.contaienrView()->height());
    EXPECT_TRUE(UIAccessibilityAudit::problems(&cell).isEmpty())
        << qPrintable(UIAccessibilityAudit::report(&cell));
    saveScreenshot(&cell, "jobs-row-long-place");
}

TEST(JobRow, TheButtonHandsBackTheJobShownAndDoesNothingWithoutABlock) {
    RVFindJobListCell cell(UITableViewCellStyle::Default, RVFindJobListCell::kReuseIdentifier);
    cell.configList(job(1, false, 1));
    place(cell);
    QTest::mouseClick(cell.content().jobBtn(), Qt::LeftButton); // no block: nothing happens
    QStringList opened;
    cell.setClickJobBtnBlock([&opened](const RVFindJobListItem& item) { opened << item.job_id; });
    QTest::mouseClick(cell.content().jobBtn(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({"1001"}));
    // The block stays set when the row shows another job, so it is the disabled button that keeps
    // the second click from being reported.
    cell.configList(job(1, false, 2));
    QTest::mouseClick(cell.content().jobBtn(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1) << "a closed job's button is disabled";
}

TEST(HomeJobCard, ShowsTheJobAsTheRowDoesOnItsCardPicture) {
    UIAccessibility::install();
    RVHomePageJobCycleCell card;
    // The screen is 375 wide here, and the card keeps 10 free at either side: 375 - 20 = 355.
    card.resize(DeviceProfile::iPhoneX().screenWidth, 142);
    card.configList(job(1, true, 1, true));
    card.show();
    processEvents();
    EXPECT_EQ(tags(card.contaienrView()), QStringList({"销售", "急招"}));
    EXPECT_EQ(card.contaienrView()->geometry(), QRect(10, 0, 355, 142));
    EXPECT_FALSE(card.contaienrView()->image().isNull());
    EXPECT_EQ(card.content().jobBtn()->title(), "我要接单");
    QTest::mouseClick(card.content().jobBtn(), Qt::LeftButton); // does nothing of its own
    saveScreenshot(&card, "jobs-home-card");

    // The same card now takes a closed job that is neither sales nor urgent, so both tags must go
    // and the button must change.
    card.configList(job(2, false, 2));
    EXPECT_TRUE(tags(card.contaienrView()).isEmpty());
    EXPECT_FALSE(card.content().jobBtn()->isEnabled());
    EXPECT_EQ(card.content().jobBtn()->title(), "已结单");
    EXPECT_TRUE(UIAccessibilityAudit::problems(&card).isEmpty())
        << qPrintable(UIAccessibilityAudit::report(&card));
    saveScreenshot(&card, "jobs-home-card-closed");
}

// In the home head's carousel a card is no element of its own: the carousel reads all the card
// shows, its button's title too, as its description (which a screen reader gets, unlike a
// button's value), and says the next card when the arrows turn to it. On either phone.
TEST(HomeJobCard, TheHomeCarouselReadsTheCardItShowsAndTheNextWhenItTurns) {
    UIAccessibility::install();
    RVJobScreens::registerScreens();
    // The head takes its jobs as maps with the server's keys, so the items are turned back into
    // that form.
    const auto asReplied = [](const RVFindJobListItem& item) {
        return QVariantMap{{"job_id", item.job_id},         {"title", item.title},
                           {"min_salary", item.min_salary}, {"max_salary", item.max_salary},
                           {"is_percent", item.is_percent}, {"need_num", item.need_num},
                           {"job_type", item.job_type},     {"is_urgent", item.is_urgent},
                           {"status", item.status},         {"job_time_describe", item.job_time_describe},
                           {"job_addr", item.job_addr},     {"job_type_name", QStringLiteral("促销")}};
    };
    // Differs from the first job in title, place, number of people, tags and button, so the
    // description tells which card was read.
    RVFindJobListItem closed = job(2, false, 2, false, "3");
    closed.title = QStringLiteral("商场导购（周末）");
    closed.job_addr = QStringLiteral("杭州·西湖区银泰");
    const QVariantList jobs{asReplied(job(1, true, 1, true)), asReplied(closed)};
    // The current profile is shared by the whole program; it is kept here and put back at the end,
    // or later tests would run on the last phone of the loop.
    const DeviceProfile saved = DeviceProfile::current();
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(profile.name.toStdString());
        DeviceProfile::setCurrent(profile);
        QWidget window;
        window.resize(profile.screenSize());
        // On the stack and after its parent, so it is destroyed before the window would delete it
        // as a child.
        RVHomePageContainerHead head(&window);
        // The head is 24 higher on the phone with a bottom inset, 484 against 460.
        head.setGeometry(0, 0, profile.screenWidth, profile.hasBottomInset() ? 484 : 460);
        window.show();
        head.reloadHeadWithAdsList({RVHomePageBannerItem()}, {}, jobs);
        processEvents();
        EXPECT_EQ(UIAccessibilityAudit::report(&window).toStdString(), "");

        QAccessibleInterface* carousel = QAccessible::queryAccessibleInterface(head.jobCycleView());
        // Everything below goes through this pointer, so the test stops here if the carousel has
        // no accessible element.
        ASSERT_NE(carousel, nullptr);
        EXPECT_EQ(carousel->text(QAccessible::Name), QStringLiteral("兼职"));
        const QString first = carousel->text(QAccessible::Description);
        for (const char* shown :
             {"品牌快闪店执行（日结）", "限5人", "180-180元/天+提成", "销售", "急招",
              "周六周日 10:00-18:00，上海·浦东新区陆家嘴正大广场", "我要接单", "第 1 页，共 2 页"}) {
            EXPECT_TRUE(first.contains(QString::fromUtf8(shown))) << shown << " in " << first.toStdString();
        }

        // Recording starts just before the turn, so what was announced while loading does not
        // count.
        AccessibleEvents sent;
        carousel->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        // Exactly one: none would leave the turn unspoken, and two would have the card read twice.
        EXPECT_EQ(sent.count(QAccessible::DescriptionChanged, head.jobCycleView()), 1);
        const QString second = carousel->text(QAccessible::Description);
        for (const char* shown :
             {"商场导购（周末）", "限3人", "杭州·西湖区银泰", "已结单", "第 2 页，共 2 页"}) {
            EXPECT_TRUE(second.contains(QString::fromUtf8(shown))) << shown << " in " << second.toStdString();
        }
        // This tag belongs to the first card alone, so finding it would mean that the description
        // was added to and not replaced.
        EXPECT_FALSE(second.contains(QStringLiteral("急招")));
        EXPECT_EQ(UIAccessibilityAudit::report(&window).toStdString(), "");
    }
    DeviceProfile::setCurrent(saved);
    RVHomePageJobCardSlot::resetCard();
}

TEST(SignUpRow, EachKindHasItsLabelLimitsArrowAndButton) {
    struct Case {
        quint64 kind;
        const char* label;
        const char* placeholder;
        int maxLength;
        bool typing;
        bool arrow;
        bool button;
        int fieldRight;
    };
    // The code row's field ends 100 from the right edge and not 16, which leaves room for its
    // button. The choice row takes no typing and shows an arrow.
    const Case cases[] = {{0, "姓名", "输入姓名", 20, true, false, false, 16},
                          {1, "电话", "输入电话", 11, true, false, false, 16},
                          {2, "验证码", "输入验证码", 6, true, false, true, 100},
                          {3, "导龄", "选择从业年限", 20, false, true, false, 16}};
    RVFindJobDetailItem open;
    // One row made a row of every kind in turn, as a reused row is; the typed text stays.
    RVFindJobDetailCell row(UITableViewCellStyle::Subtitle, "2");
    row.resize(375, int(row.fittingHeight(375)));
    row.show();
    row.configList(3, open);
    // Four characters, so the text fits even the shortest limit, the 6 of the code row, and can
    // stay whole through all four kinds.
    row.configAge(QStringLiteral("1-3年"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        row.configList(c.kind, open);
        processEvents();
        EXPECT_EQ(row.cellType(), c.kind);
        EXPECT_EQ(row.nameLabel()->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(row.contentTextField()->placeholderText(), QString::fromUtf8(c.placeholder));
        EXPECT_EQ(row.contentTextField()->maxLength(), c.maxLength);
        // A field that is not for typing lets the mouse through, so a tap on it reaches the row
        // beneath.
        EXPECT_EQ(row.contentTextField()->testAttribute(Qt::WA_TransparentForMouseEvents), !c.typing);
        EXPECT_EQ(row.indicatorView()->isVisible(), c.arrow);
        EXPECT_EQ(row.countBtn()->isVisible(), c.button);
        // right() is x + width - 1, so the extra 1 gives the real distance to the row's edge.
        EXPECT_EQ(row.width() - row.contentTextField()->geometry().right() - 1, c.fieldRight);
        EXPECT_EQ(row.contentTextField()->x(), 84);
        EXPECT_EQ(row.inputContent(), "1-3年");
    }
    EXPECT_EQ(row.height(), 61);
}

TEST(SignUpRow, DigitsOnlyUpToTheLimitAndEveryTypedChangeIsReported) {
    RVFindJobDetailItem open;
    RVFindJobDetailCell row(UITableViewCellStyle::Subtitle, "1");
    row.configList(1, open);
    QStringList seen;
    row.setInputTextFieldDidChangedBlock([&seen](const QString& text) { seen << text; });
    EXPECT_TRUE(row.inputContent().isEmpty());
    // Fourteen keys are pressed: the letter is refused, and the last two digits come after the
    // limit of 11 is reached. That leaves 13800000001.
    QTest::keyClicks(row.contentTextField(), QStringLiteral("138a0000000123"));
    EXPECT_EQ(row.inputContent(), "13800000001");
    // One report for each of the 11 accepted digits; the three refused keys change nothing and
    // report nothing.
    EXPECT_EQ(seen.size(), 11);
    EXPECT_EQ(seen.first(), "1");
    EXPECT_EQ(seen.last(), "13800000001");
    row.configPhone(QStringLiteral("13900000000")); // set by the page: not a typed change
    EXPECT_EQ(seen.size(), 11);
}

TEST(SignUpRow, ASignedUpRowShowsWhatWasSentGreyedAndLocked) {
    // The title is sent empty, so the years shown in the last row come from matching job_age 2
    // with the choices.
    RVFindJobDetailItem signedUp = RVFindJobDetailItem::fromJson(
        QJsonDocument::fromJson(R"({"me_has_signup": true, "my_phone": "13912345678", "age_title": "",
            "me_signup": {"name": "林晓", "job_age": "2"},
            "guide_ages": [{"job_age": "1", "age_title": "1年以下"}, {"job_age": "2", "age_title": "1-3年"}]})")
            .object());
    // Kind 2, the code row, is not among them: the reply carries no code to show.
    const std::pair<quint64, const char*> rows[] = {{0, "林晓"}, {1, "13912345678"}, {3, "1-3年"}};
    for (const auto& [kind, text] : rows) {
        RVFindJobDetailCell row(UITableViewCellStyle::Subtitle, QString::number(kind));
        row.show();
        row.configList(kind, signedUp);
        EXPECT_EQ(row.inputContent(), QString::fromUtf8(text));
        EXPECT_FALSE(row.contentTextField()->isEnabled());
        EXPECT_EQ(row.contentTextField()->palette().color(QPalette::Text), UIColorXXKit::textDarkGrayColor());
        // This holds for kind 3 as well, whose arrow shows while the sign-up is open; a locked row
        // offers no choice.
        EXPECT_FALSE(row.indicatorView()->isVisible());
    }
}

TEST(SignUpRow, TheCodeButtonCountsDownSixtySecondsAndComesBackByItself) {
    // Opened before the row is made, so the button's countdown runs on the virtual clock and the
    // test need not wait a minute.
    VirtualTimeScope time;
    RVFindJobDetailItem open;
    RVFindJobDetailCell row(UITableViewCellStyle::Subtitle, "2");
    row.resize(375, 61);
    row.show();
    row.configList(2, open);
    processEvents();
    // The button starts disabled; enableCountBtn() is what opens it.
    EXPECT_FALSE(row.countBtn()->isEnabled());
    // The width follows the button's state: 80 at first, 75 while counting and 105 with the longer
    // title afterwards.
    EXPECT_EQ(row.countBtn()->width(), 80);
    int taps = 0;
    row.setClickCountBtnBlock([&taps] { ++taps; });
    row.enableCountBtn();
    QTest::mouseClick(row.countBtn(), Qt::LeftButton);
    // The tap only calls the block. Counting starts when the page calls beginCountBtn(), so the
    // two are separate steps.
    EXPECT_EQ(taps, 1);

    row.beginCountBtn();
    processEvents();
    EXPECT_FALSE(row.countBtn()->isEnabled());
    EXPECT_EQ(row.countBtn()->width(), 75);
    EXPECT_EQ(row.countBtn()->title(), "剩余60秒");
    row.enableCountBtn(); // the phone typed again while counting
    // Enabling is ignored during the count; otherwise a second code could be asked for before the
    // 60 seconds are over.
    EXPECT_FALSE(row.countBtn()->isEnabled());
    Clock::advance(30);
    processEvents();
    EXPECT_EQ(row.countBtn()->title(), "剩余30秒");
    Clock::advance(30);
    processEvents();
    // 30 + 30 seconds use up the 60, and the button is enabled again without another call from the
    // page.
    EXPECT_TRUE(row.countBtn()->isEnabled());
    EXPECT_EQ(row.countBtn()->title(), "点击重新获取");
    EXPECT_EQ(row.countBtn()->width(), 105);
}

TEST(JobDetailHead, GrowsWithItsTextsAndShowsTheJob) {
    RVFindJobDetailItem item = RVFindJobDetailItem::fromJson(QJsonDocument::fromJson(R"({
        "title": "双十一仓库分拣（日结）", "min_salary": "160", "max_salary": "220", "is_percent": true,
        "need_num": "30", "job_time_describe": "连续7天 9:00-21:00（轮班），", "job_addr": "杭州·滨江区星光大道",
        "job_describe": "负责商品分拣、打包与出入库扫描，按件计量；需能久站，服从现场主管安排，夜班提供宵夜。"})")
                                                                 .object());
    RVFindJobDetailHead head;
    // Taken from the empty head, before any job is set, as the height the filled one must exceed.
    const int shortHeight = head.heightForWidth(375);
    head.reloadHead(item);
    // One line joins the number of people, the time and the place; the comma before the place
    // comes from the time text itself.
    EXPECT_EQ(head.dateLabel()->text(), "限30人·连续7天 9:00-21:00（轮班），杭州·滨江区星光大道");
    EXPECT_EQ(head.priceLabel()->attributedText().string(), "160-220元/天+提成");
    EXPECT_EQ(head.containerTitleLabel()->text(), "兼职描述");
    EXPECT_GT(head.heightForWidth(375), shortHeight);
    // The head is given the height it asks for at this width, so the screenshot shows the texts in
    // full.
    head.resize(375, head.heightForWidth(375));
    head.show();
    processEvents();
    saveScreenshot(&head, "jobs-detail-head");
}
