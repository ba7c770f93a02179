// The mine tab's screens on their own, over a stored account and without the server.
#include "AttributedLabel.h"
#include "DeviceProfile.h"
#include "RVAccountManager.h"
#include "RVBindAliController.h"
#include "RVBindInfoController.h"
#include "RVButton.h"
#include "RVGradientButton.h"
#include "RVMineEarnListCell.h"
#include "RVMineHeadInfoView.h"
#include "RVRoundedBoxView.h"
#include "RVWithdrawController.h"
#include "TestSupport.h"
#include "TypedText.h"
#include "UIAccessibilityAudit.h"
#include "UIColorXXKit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs each screen against the account held by the shared account manager. A test stores an
// account, then builds the screen. Account and device profile are both process-wide, so TearDown
// clears the one and resets the other.
class MineScreens : public ::testing::Test {
protected:
    void SetUp() override { DeviceProfile::setCurrent(DeviceProfile::iPhoneX()); }
    void TearDown() override {
        RVAccountManager::sharedAccountManager().clearAccountInfo();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    // Stores a new account each time, so a second call replaces the first entirely and no field
    // carries over. fill runs before the account is handed to the manager, so the manager receives
    // it complete.
    static void signIn(const std::function<void(RVAccount&)>& fill) {
        auto account = std::make_shared<RVAccount>();
        account->uid = 10001;
        account->nickname = QStringLiteral("林晓");
        fill(*account);
        RVAccountManager::sharedAccountManager().setAccount(account);
    }
    // A screen shown in a phone-sized window.
    static QWidget* show(UIViewController* controller) {
        QWidget* view = controller->view();
        // The size comes from the profile current at the time of the call, so a test that wants
        // another device must set it beforehand.
        view->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight - 88);
        view->show();
        processEvents();
        return view;
    }
    TempHome home;
};

QColor textColour(const QLabel* label) {
    // WindowText is the palette role a QLabel draws its text with by default.
    return label->palette().color(QPalette::WindowText);
}

} // namespace

TEST_F(MineScreens, HeadShowsTheStoredFiguresAndReportsEachTapOnce) {
    // The inputs differ in kind on purpose: 3.456 needs rounding, "7 次" carries a unit that must
    // go, and two figures are empty and must read 0.
    signIn([](RVAccount& a) {
        a.amount = "12.50";
        a.totalAmount = "268.4";
        a.amountArrive = "3.456";
        a.amountNotArrive = "";
        a.totalOrder = "27";
        a.totalShare = "7 次";
        a.totalBrowse = "";
        a.totalOrderPerson = "9";
    });
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        // Set before the head is built, so that its layout is made for this device.
        DeviceProfile::setCurrent(device);
        RVMineHeadInfoView head;
        head.show();
        processEvents();
        // The device with a bottom inset gets 24 points more, 425 against 401. The user area
        // starts 24 points lower too, 82 against 58, so the whole difference lies above it.
        EXPECT_EQ(head.height(), device.hasBottomInset() ? 425 : 401);
        EXPECT_EQ(head.userArea()->y(), device.hasBottomInset() ? 82 : 58);
        EXPECT_EQ(head.nameLabel()->text(), "林晓");
        EXPECT_EQ(head.amountLabel()->text(), "余额¥12.5");
        QStringList figures;
        for (const AttributedLabel* label : head.figureLabels()) {
            // The labels separate figure and caption with a Unicode line separator; it is swapped
            // for a newline to keep the expected list readable.
            figures << label->text().replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
        }
        EXPECT_EQ(figures, (QStringList{"268.4\n总奖金", "3.46\n已到账", "0\n未到账", "27\n总单数",
                                        "7\n分享次数", "0\n浏览次数", "9\n下单人数"}));
        // The audit's report is empty when it finds nothing to complain about.
        EXPECT_EQ(UIAccessibilityAudit::report(&head), QString());

        QStringList taps;
        head.setClickUserInfoBlock([&] { taps << "user"; });
        head.setClickWithDrawBlock([&] { taps << "withdraw"; });
        head.setClickEarnViewBlock([&] { taps << "earn"; });
        head.setClickPromoteViewBlock([&] { taps << "promote"; });
        // All four blocks append to one list that is compared exactly, so a click that also set
        // off a neighbouring area would show up as an extra entry. Clicks without a point land in
        // the middle of the widget.
        QTest::mouseClick(head.withdrawBtn(), Qt::LeftButton);
        QTest::mouseClick(head.userArea(), Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseClick(head.prizeBox(), Qt::LeftButton);
        QTest::mouseClick(head.promoteBox(), Qt::LeftButton);
        processEvents();
        EXPECT_EQ(taps, (QStringList{"withdraw", "user", "earn", "promote"}));
    }
}

TEST_F(MineScreens, HeadDrawsAYellowWithdrawWordRoundedBoxesAndTheAvatarRing) {
    signIn([](RVAccount& a) { a.amount = "12.50"; });
    RVMineHeadInfoView head;
    head.show();
    processEvents();
    const QImage shot = head.grab().toImage();
    // Maps a point in a child to the head and uses it directly as a pixel of the picture, which
    // fits a device pixel ratio of 1.
    const auto at = [&](QWidget* view, QPoint point) { return shot.pixelColor(view->mapTo(&head, point)); };

    int yellow = 0;
    QLabel* word = head.amountTitleLabel();
    for (int x = 0; x < word->width(); ++x) {
        for (int y = 0; y < word->height(); ++y) {
            const QColor c = at(word, {x, y});
            // Thresholds instead of an exact match, because smoothing blends the edges of the
            // strokes with the background. More than ten such pixels are enough to prove the
            // word's colour.
            yellow += c.red() > 220 && c.green() > 220 && c.blue() < 90 ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 10) << "\"提现\" is drawn in #FFFF00";

    for (RVRoundedBoxView* box : {head.prizeBox(), head.promoteBox()}) {
        // Two points below the middle of the top edge is already inside the box, whereas its
        // extreme corners lie outside the rounding and must show the card behind.
        EXPECT_EQ(at(box, {box->width() / 2, 2}), box->fillColor());
        EXPECT_EQ(at(box, {0, 0}), QColor(Qt::white)) << "a 10-point corner leaves the card's white";
        EXPECT_EQ(at(box, {box->width() - 1, box->height() - 1}), QColor(Qt::white));
    }
    RVRoundedBoxView* ring = head.avatarRing();
    // Compares a point just inside the left edge, at half height, with the centre. Equal colours
    // would mean that no ring can be told from what it surrounds.
    EXPECT_NE(at(ring, {1, ring->height() / 2}), at(ring, {ring->width() / 2, ring->height() / 2}))
        << "a ring is drawn round the avatar";
}

TEST_F(MineScreens, HeadPillFollowsTheBalanceAndAnEmptyBalanceReadsZero) {
    signIn([](RVAccount& a) { a.amount = "8"; });
    RVMineHeadInfoView head;
    head.show();
    // Kept for comparison: text widths depend on the font, so the test asks only that the pill
    // grows, not by how much.
    const int narrow = head.withdrawBtn()->width();
    EXPECT_EQ(head.amountLabel()->text(), "余额¥8");
    signIn([](RVAccount& a) { a.amount = "123456.78"; });
    // Storing an account replaces what the manager holds; this call brings the head that is
    // already showing up to date with it.
    head.reloadHeadView();
    EXPECT_GT(head.withdrawBtn()->width(), narrow);
    signIn([](RVAccount& a) { a.amount = ""; });
    head.reloadHeadView();
    EXPECT_EQ(head.amountLabel()->text(), "余额¥0");
}

TEST_F(MineScreens, EarningsRowsShowStateColoursAndShareTheirGoods) {
    struct Case {
        quint64 status;
        const char* word;
        const char* box;
    };
    // One cell goes through all the states, as a reused row does, so configList must overwrite
    // what the previous order left behind.
    RVMineEarnListCell cell;
    cell.resize(375, 200);
    cell.show();
    QStringList shared;
    cell.setClickShareBtnBlock([&](const RVMineEarnListItem& item) { shared << item.sku_id; });
    for (const Case& c :
         {Case{1, "待结算", "#FFF3F6"}, Case{2, "待发放", "#F2F6FF"}, Case{3, "暂不发放", "#F2F6FF"},
          Case{4, "已失效", "#F3F3F3"}, Case{5, "已发放", "#F3F3F3"}}) {
        SCOPED_TRACE(c.word);
        RVMineEarnListItem item;
        item.status = c.status;
        item.amount = "12.50";
        // The id repeats the status, so the list of shared ids shows which order each click
        // reported and in what sequence.
        item.sku_id = QString::number(c.status);
        item.sku_name = QStringLiteral("商品%1").arg(c.status);
        cell.configList(item);
        EXPECT_EQ(cell.shareBtn()->accessibleName(), QStringLiteral("分享 商品%1").arg(c.status));
        EXPECT_EQ(cell.statusLabel()->text(), QString::fromUtf8(c.word));
        // The text colour is checked against the cell's own table, while the box colour is checked
        // against the literal value in the case.
        EXPECT_EQ(textColour(cell.statusLabel()), RVMineEarnListCell::lookForStatus(c.status).textColor);
        EXPECT_EQ(cell.remarkBoxColor(), UIColorXXKit::colorWithHexString(c.box));
        EXPECT_EQ(cell.amountLabel()->text(), "奖金:¥12.5");
        QTest::mouseClick(cell.shareBtn(), Qt::LeftButton);
    }
    EXPECT_EQ(shared, (QStringList{"1", "2", "3", "4", "5"}));
    // An unknown state shows no word and keeps the colour of the order before.
    const QColor before = textColour(cell.statusLabel());
    // Only the text colour stays as it was. The word is cleared, the box takes the same grey as
    // states 4 and 5, and the missing amount reads 0.
    RVMineEarnListItem unknown;
    cell.configList(unknown);
    EXPECT_EQ(cell.statusLabel()->text(), QString());
    EXPECT_EQ(textColour(cell.statusLabel()), before);
    EXPECT_EQ(cell.remarkBoxColor(), UIColorXXKit::colorWithHexString("#F3F3F3"));
    EXPECT_EQ(cell.amountLabel()->text(), "奖金:¥0");
    // The parts add up to 170 points at a width of 375. It is a lower bound, so a taller row
    // passes too.
    EXPECT_GE(cell.fittingHeight(375), 12 + 86 + 12 + 38 + 12 + 10);
}

TEST_F(MineScreens, WithdrawalAllFillsTheBalanceWithTheDecimalsItNeedsAndSubmitFollowsTheAmount) {
    // The amount as amounts are shown (12.50 is 12.5, 25.00 is 25), the exact balance all the
    // same where a float would round it to another amount.
    struct Balance {
        const char* held;
        const char* filled;
    };
    // The last balance is the one a float would spoil: near 1.2 million its steps are 0.125, so
    // 1234567.89 would be held as 1234567.875 and come out as 1234567.88.
    for (const Balance& b : {Balance{"25.00", "25"}, Balance{"30", "30"}, Balance{"12.25", "12.25"},
                             Balance{"1234567.89", "1234567.89"}}) {
        signIn([&](RVAccount& a) {
            a.amount = b.held;
            // Type 2 is what the bound page shows as an added Alipay account.
            a.collectionType = 2;
        });
        RVWithdrawController screen;
        show(&screen);
        QTest::mouseClick(screen.allBtn(), Qt::LeftButton);
        EXPECT_EQ(screen.accountTextField()->text(), b.filled) << b.held;
        EXPECT_TRUE(screen.commitBtn()->isAvailable()) << b.held;
    }
    signIn([](RVAccount& a) {
        a.amount = "12.50";
        a.realName = "林晓";
        a.collectionAccount = "linxiao@example.com";
        a.collectionType = 2;
    });
    RVWithdrawController screen;
    show(&screen);
    EXPECT_EQ(screen.availableLabel()->text(), "可提现:￥12.5");
    // Not available, yet a stop that says what is missing.
    EXPECT_FALSE(screen.commitBtn()->isAvailable());
    // Enabled and available are separate states here: the button can still be reached, and its
    // description gives the reason it will not submit.
    EXPECT_TRUE(screen.commitBtn()->isEnabled());
    EXPECT_EQ(screen.commitBtn()->accessibleDescription(), RVWithdrawController::kNoAmountText);
    QTest::mouseClick(screen.allBtn(), Qt::LeftButton);
    EXPECT_EQ(screen.accountTextField()->text(), "12.5");
    EXPECT_TRUE(screen.commitBtn()->isAvailable());
    EXPECT_EQ(screen.commitBtn()->accessibleDescription(), QString());
    struct Case {
        const char* typed;
        QString missing;
    };
    // Zero, "0.00" and a lone point count as typed but not positive, which has its own message,
    // different from that of an empty field. For the last case nothing is typed, so the change
    // that the form hears is the Backspace alone.
    for (const Case& c : {Case{"0", RVWithdrawController::kNoPositiveAmountText},
                          Case{"0.00", RVWithdrawController::kNoPositiveAmountText}, Case{"0.5", {}},
                          Case{"8.50", {}}, Case{".", RVWithdrawController::kNoPositiveAmountText},
                          Case{"", RVWithdrawController::kNoAmountText}}) {
        // Emptied as a person does, which the form hears.
        screen.accountTextField()->selectAll();
        QTest::keyClick(screen.accountTextField(), Qt::Key_Backspace);
        QTest::keyClicks(screen.accountTextField(), c.typed);
        EXPECT_EQ(screen.commitBtn()->missing(), c.missing) << c.typed;
        EXPECT_EQ(screen.commitBtn()->isAvailable(), c.missing.isEmpty()) << c.typed;
    }
    screen.accountTextField()->clear();
    // Eleven digits are typed and the field stops at ten.
    QTest::keyClicks(screen.accountTextField(), "12345678901");
    EXPECT_EQ(screen.accountTextField()->text(), "1234567890");
    EXPECT_EQ(UIAccessibilityAudit::report(screen.view()), QString());
}

TEST_F(MineScreens, WithdrawalAllDoesNothingWithoutABalance) {
    // Zero, empty and unreadable balances are treated alike: the label shows 0, and the button for
    // the whole balance leaves the field empty instead of writing "0" into it.
    for (const char* balance : {"0", "", "abc", "0.00"}) {
        signIn([&](RVAccount& a) { a.amount = balance; });
        RVWithdrawController screen;
        show(&screen);
        QTest::mouseClick(screen.allBtn(), Qt::LeftButton);
        EXPECT_EQ(screen.accountTextField()->text(), QString()) << balance;
        EXPECT_FALSE(screen.commitBtn()->isAvailable());
        EXPECT_EQ(screen.availableLabel()->text(), "可提现:￥0");
    }
}

TEST_F(MineScreens, BindingNeedsBothFieldsEachWithItsOwnPlaceholder) {
    // Only the uid and nickname are set, so the form starts without a name or an account to
    // receive money.
    signIn([](RVAccount&) {});
    RVBindAliController screen;
    show(&screen);
    EXPECT_EQ(screen.nameTextField()->placeholderText(), "输入姓名");
    EXPECT_EQ(screen.accountTextField()->placeholderText(), "请输入支付宝账号");
    // Not available until both are filled, yet a stop that says what is missing.
    EXPECT_TRUE(screen.commitBtn()->isEnabled());
    EXPECT_EQ(screen.commitBtn()->missing(), RVBindAliController::kNoNameNorAccountText);
    // QTest::keyClicks reduces characters to Latin-1 keys, so the Chinese name has to be typed
    // through typeCharacters.
    typeCharacters(screen.nameTextField(), "林晓");
    EXPECT_EQ(screen.commitBtn()->missing(), RVBindAliController::kNoAccountText);
    QTest::keyClicks(screen.accountTextField(), "a");
    EXPECT_TRUE(screen.commitBtn()->isAvailable());
    // Two presses for the two characters of the name. The account still holds its "a", so only the
    // name is reported missing, the third of the three messages.
    QTest::keyClick(screen.nameTextField(), Qt::Key_Backspace);
    QTest::keyClick(screen.nameTextField(), Qt::Key_Backspace);
    EXPECT_EQ(screen.commitBtn()->missing(), RVBindAliController::kNoNameText);
    EXPECT_EQ(screen.commitBtn()->accessibleDescription(), RVBindAliController::kNoNameText);
    // With the "a" already there, 31 characters are typed in all and the field keeps 20.
    QTest::keyClicks(screen.accountTextField(), QString(30, QLatin1Char('x')));
    EXPECT_EQ(screen.accountTextField()->text().size(), 20);
    EXPECT_EQ(UIAccessibilityAudit::report(screen.view()), QString());
}

TEST_F(MineScreens, BoundPageShowsTheAccountOnlyWhenOneIsBound) {
    signIn([](RVAccount& a) {
        a.collectionType = 2;
        a.realName = "林晓";
        a.collectionAccount = "linxiao@example.com";
    });
    {
        // The inner scope destroys this screen before the account is replaced, so the second one
        // is built from the new account alone.
        RVBindInfoController screen;
        show(&screen);
        EXPECT_EQ(screen.titleLabel()->text(), "已添加支付宝");
        // Holder and account share one label, divided by a Unicode line separator rather than a
        // newline.
        EXPECT_EQ(screen.holderLabel()->text(),
                  QStringLiteral("林晓") + QChar(QChar::LineSeparator) + "linxiao@example.com");
        EXPECT_EQ(UIAccessibilityAudit::report(screen.view()), QString());
    }
    signIn([](RVAccount& a) {
        // The type alone decides whether an account counts as bound. The old name and account are
        // left filled in to show that they are not displayed once the type is 0.
        a.collectionType = 0;
        a.realName = "旧名字";
        a.collectionAccount = "old@example.com";
    });
    RVBindInfoController screen;
    show(&screen);
    EXPECT_EQ(screen.titleLabel()->text(), "未添加收款账户");
    EXPECT_EQ(screen.holderLabel()->text(), QString());
}
