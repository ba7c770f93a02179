// Settings, the text editor, feedback, about, the agreements and the account page on their own,
// over a stored account and without the server.
#include "Clock.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "Permissions.h"
#include "PlaceholderTextView.h"
#include "ProgressHUD.h"
#include "RVAboutController.h"
#include "RVAboutFooterView.h"
#include "RVAboutItemCell.h"
#include "RVAccountManager.h"
#include "RVBindInfoController.h"
#include "RVButton.h"
#include "RVChargebackImageCell.h"
#include "RVChargebackInputCell.h"
#include "RVChargebackReasonItemCell.h"
#include "RVChargebackReasonTypeCell.h"
#include "RVEditTextController.h"
#include "RVFeedbackController.h"
#include "RVGeneralSubTitleCell.h"
#include "RVGradientButton.h"
#include "RVNavigationController.h"
#include "RVPhotoPreviewChooseScreen.h"
#include "RVPrivacyPolicyController.h"
#include "RVScreenRegistry.h"
#include "RVSetListCell.h"
#include "RVSetListController.h"
#include "RVSignedInUser.h"
#include "RVUserInfoSetController.h"
#include "RVUserInfoSetNameCell.h"
#include "RVWebPageScreen.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "TypedText.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UIWindow.h"
#include "UrlOpener.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Reads the WindowText role, which is the one QLabel paints its text with, so the colour checks
// below compare what is drawn.
QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// A screen that records how it was opened, registered in place of another slice's screen.
class WebPageStandIn : public UIViewController, public RVWebPageScreen {
public:
    // Inside the initialiser the url in brackets is the parameter, which hides the member of the
    // same name.
    explicit WebPageStandIn(QString url) : url(std::move(url)) {}
    void setIsShareEnable(bool enable) override { shareEnabled = enable; }
    QString url;
    // Starts as true, so a test that finds false knows the opener really called
    // setIsShareEnable(false).
    bool shareEnabled = true;
};

// Takes the place of the picture preview: it keeps what the feedback form hands over, and the test
// then calls deleteBlock itself to play the user's delete.
class PreviewStandIn : public UIViewController, public RVPhotoPreviewChooseScreen {
public:
    void setModelArray(const QList<std::shared_ptr<RVPhotoItem>>& items) override { modelArray = items; }
    void setCurrentModelIndex(int index) override { currentIndex = index; }
    void setDidPreviewChooseCtlDeleteBlock(std::function<void(int)> block) override { deleteBlock = block; }
    QList<std::shared_ptr<RVPhotoItem>> modelArray;
    // Starts at -1, so an index that was never handed over can't pass for the first picture.
    int currentIndex = -1;
    std::function<void(int)> deleteBlock;
};

// The fixture signs in a default account for each test and takes the shared state back down
// afterwards. A test calls open() to put its screen in a window, then works through navigation,
// which belongs to the window opened last.
class SettingsScreens : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        // signIn() calls its argument unconditionally, so even the plain default account needs a
        // callable that does nothing.
        signIn([](RVAccount&) {});
    }
    void TearDown() override {
        if (window) {
            // The window is emptied and dropped before the account and the device profile are
            // reset, so it is no longer there when they change.
            window->setRootViewController(nullptr);
        }
        window.reset();
        RVAccountManager::sharedAccountManager().clearAccountInfo();
        RVSignedInUser::setUid(0);
        // Tests that loop over devices end on the iPhone 8 profile, and the profile is shared by
        // the whole process.
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        // Both are shared objects too: an address recorded here or a refused permission would
        // otherwise still be seen by the next test.
        UrlOpener::shared().reset();
        Permissions::shared().reset();
    }
    // Replaces the stored account with a new one. The defaults are set first and fill runs last,
    // so a test can add fields or override the defaults. An empty std::function must not be
    // passed, since calling it throws.
    static void signIn(const std::function<void(RVAccount&)>& fill) {
        auto account = std::make_shared<RVAccount>();
        account->uid = 10001;
        account->nickname = QStringLiteral("林晓");
        account->phone = QStringLiteral("13800000001");
        fill(*account);
        RVAccountManager::sharedAccountManager().setAccount(account);
        // The signed-in uid is kept apart from the account, so both have to be set to the same
        // number here and both are cleared in TearDown().
        RVSignedInUser::setUid(10001);
    }
    // The screen as the root of a navigation stack in a phone-sized window.
    template <typename Screen> Screen* open(Screen* screen) {
        // A second call builds the new window before the old one is destroyed by the assignment.
        // Tests that loop over devices rely on this replacement and must not use a screen pointer
        // from the previous pass.
        window = std::make_unique<UIWindow>();
        navigation = new RVNavigationController(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        processEvents();
        return screen;
    }
    // Waits for a screen of the given type to reach the top. The result of the wait is not looked
    // at: after a timeout the cast gives null, so the caller has to check the pointer. If a screen
    // of that type is already on top, it is returned at once.
    template <typename Screen> Screen* pushed() {
        waitFor([&] { return qobject_cast<Screen*>(navigation->topViewController()) != nullptr; });
        return qobject_cast<Screen*>(navigation->topViewController());
    }
    // Saves a picture and runs the accessibility audit on the same window, where an empty report
    // means a pass. The device name is part of the file name, so the passes of a device loop don't
    // overwrite each other's pictures.
    void shoot(const QString& name) {
        processEvents();
        saveScreenshot(window.get(),
                       QStringLiteral("settings-%1-%2").arg(name, DeviceProfile::current().name));
        EXPECT_EQ(UIAccessibilityAudit::report(window.get()), QString()) << name.toStdString();
    }

    // Declared before the window so that it is destroyed after it. It also exists before SetUp()
    // stores the account.
    TempHome home;
    std::unique_ptr<UIWindow> window;
    // Not owned here. It is set by open() and is valid while that window is, and TearDown()
    // doesn't clear it.
    UINavigationController* navigation = nullptr;
};

// One cell is configured again and again, as a table reuses its rows, and each pass must show the
// title, content and arrow of its own row and nothing of the previous one.
TEST_F(SettingsScreens, SettingsRowsShowTheAccountAndAReusedRowDropsOldContent) {
    // The About row builds its content from the application version: 1.2.0 becomes 版本1.2.0. The
    // version is process-wide, so it is emptied again at the end of the test.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
    struct Case {
        RVSettingRow row;
        std::function<void(RVAccount&)> account;
        const char* title;
        const char* content; // null: no content shown
        bool arrow;
    };
    // The collection account appears twice because its content depends on the account:
    // collectionType 0 reads 未授权 and 2 reads 已授权. An empty function means the default account is
    // enough.
    const Case cases[] = {
        {RVSettingRow::AccountSecurity, {}, "账号与安全", nullptr, true},
        {RVSettingRow::Phone, {}, "手机号", "13800000001", false},
        {RVSettingRow::CollectionAccount, [](RVAccount& a) { a.collectionType = 0; }, "支付宝账号(收款账户)",
         "未授权", true},
        {RVSettingRow::CollectionAccount, [](RVAccount& a) { a.collectionType = 2; }, "支付宝账号(收款账户)",
         "已授权", true},
        {RVSettingRow::PrivacyPolicy, {}, "隐私政策", nullptr, true},
        {RVSettingRow::About, {}, "Tamrino", "版本1.2.0", true},
        {RVSettingRow::Logout, {}, "退出登录", nullptr, true},
    };
    RVSetListCell cell;
    cell.resize(375, 60);
    // A child of a hidden widget reports itself as not visible, so the isVisible() checks below
    // would fail for a cell that was never shown.
    cell.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The account goes in before the row is configured, as the phone and collection rows take
        // their content from it. Cases without a function get one that does nothing, because
        // signIn() calls it unchecked.
        signIn(c.account ? c.account : [](RVAccount&) {});
        // The row held the phone before: rows without content must hide it.
        cell.configSettingCell(RVSettingRow::Phone);
        cell.configSettingCell(c.row);
        EXPECT_EQ(cell.titleLabel()->text(), c.title);
        EXPECT_EQ(cell.contentLabel()->isVisible(), c.content != nullptr);
        if (c.content) {
            EXPECT_EQ(cell.contentLabel()->text(), c.content);
            EXPECT_EQ(textColour(cell.contentLabel()), UIColorXXKit::textLightGrayColor());
        }
        EXPECT_EQ(cell.mAccessoryView()->isVisible(), c.arrow);
    }
    // The row is also made from its bare number here, and 6 has to give the log-out title.
    cell.configSettingCell(RVSettingRow(6));
    EXPECT_EQ(cell.titleLabel()->text(), "退出登录");
    QCoreApplication::setApplicationVersion(QString());
}

// Selects the rows as a user would and checks which screen arrives on top of the stack, once for
// each of two device profiles.
TEST_F(SettingsScreens, SettingsRowsOpenTheirScreensAndThePhoneRowOnlyDeselects) {
    // The account page is looked up by name in the registry, so the test registers the real
    // controller under that name and takes it out again at the end.
    RVScreenRegistry::registerScreen("RVUserInfoSetController",
                                     [](const QString&) { return new RVUserInfoSetController(); });
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(device);
        auto* list = open(new RVSetListController());
        EXPECT_EQ(list->title(), "设置");
        UITableView* table = list->setTableView();
        ASSERT_EQ(table->numberOfSections(), 4);
        EXPECT_EQ((QList<int>{table->numberOfRowsInSection(0), table->numberOfRowsInSection(1),
                              table->numberOfRowsInSection(2), table->numberOfRowsInSection(3)}),
                  (QList<int>{1, 2, 2, 1}));
        shoot("list");

        // The phone row leads nowhere: the list has to stay on top, and the row must not be left
        // selected.
        table->selectFromUser({1, 0});
        processEvents();
        EXPECT_EQ(navigation->topViewController(), list);
        EXPECT_FALSE(table->indexPathForSelectedRow().has_value());

        // The second argument is a null pointer that is never read; it just carries the screen
        // type into the lambda, which takes it back out with decltype. Each call pops the screen
        // again, so the next row starts from the list.
        const auto opens = [&](IndexPath row, auto* expected) {
            using Screen = std::remove_pointer_t<decltype(expected)>;
            table->selectFromUser(row);
            Screen* screen = pushed<Screen>();
            EXPECT_NE(screen, nullptr) << row.section << "/" << row.row;
            // The pop waits for the push to finish, so that it doesn't run into a transition that
            // is still under way.
            waitFor([&] { return !navigation->isTransitioning(); });
            navigation->popViewController(false);
            processEvents();
        };
        opens(IndexPath{0, 0}, static_cast<RVUserInfoSetController*>(nullptr));
        opens(IndexPath{1, 1}, static_cast<RVBindInfoController*>(nullptr)); // unbound: still opens
        opens(IndexPath{2, 0}, static_cast<RVPrivacyPolicyController*>(nullptr));
        opens(IndexPath{2, 1}, static_cast<RVAboutController*>(nullptr));
    }
    RVScreenRegistry::unregisterScreen("RVUserInfoSetController");
}

// The limit counts UTF-16 units, as QString does, so an emoji outside the basic plane takes two of
// the twenty places and has to be kept or dropped whole.
TEST_F(SettingsScreens, EditorCutsAtTheLimitWithoutHalvingAnEmoji) {
    auto* editor = new RVEditTextController();
    editor->setEditType(4);
    editor->setLastText(QStringLiteral("林晓"));
    open(editor);
    QPlainTextEdit* text = editor->textView();
    // Edit type 4 allows 20 units and the counter shows what is left: the two characters of the
    // last text leave 18.
    EXPECT_EQ(editor->countLabel()->text(), "18/20");
    struct Case {
        QString typed;
        QString kept;
        const char* counter;
    };
    const QString nineteen(19, QLatin1Char('a'));
    const QString emoji = QStringLiteral("😀");
    // 19 letters and the emoji make 21 units. A plain cut at 20 would leave half a surrogate pair,
    // so the whole emoji goes and one place stays free, shown as 1/20. 18 letters and the emoji
    // make exactly 20, so nothing is cut and the counter shows 0/20.
    for (const Case& c :
         {Case{QString(20, QLatin1Char('b')), QString(20, QLatin1Char('b')), "0/20"},
          Case{QString(21, QLatin1Char('c')), QString(20, QLatin1Char('c')), "0/20"},
          Case{nineteen + emoji, nineteen, "1/20"},
          Case{QString(18, QLatin1Char('d')) + emoji, QString(18, QLatin1Char('d')) + emoji, "0/20"}}) {
        SCOPED_TRACE(c.counter);
        text->clear();
        text->insertPlainText(c.typed); // a paste
        EXPECT_EQ(text->toPlainText(), c.kept);
        EXPECT_EQ(editor->countLabel()->text(), c.counter);
        EXPECT_EQ(textColour(editor->countLabel()), QColor(0x80, 0x80, 0x80));
    }
    // While the input method composes, nothing is cut; the committed text is.
    text->clear();
    // The input method events below go straight to the editor, which is given the focus first as
    // it would have while someone types.
    text->setFocus();
    typeCharacters(text, QString(20, QLatin1Char('e')));
    // Text being composed isn't part of the document yet. The 20 letters already fill the limit,
    // and the counter has to stay at 0/20 instead of counting the five composed letters.
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QCoreApplication::sendEvent(text, &composing);
    EXPECT_EQ(editor->countLabel()->text(), "0/20");
    QInputMethodEvent committed;
    // The commit turns the composition into a 21st character, which is then cut, leaving the 20
    // letters as they were.
    committed.setCommitString(QStringLiteral("中"));
    QCoreApplication::sendEvent(text, &committed);
    EXPECT_EQ(text->toPlainText(), QString(20, QLatin1Char('e')));
}

// Covers the clear button and the local check of the nickname: the empty text and the blank text
// must both be answered with an alert on the device.
TEST_F(SettingsScreens, EditorClearButtonShowsWhileEditingAndRefusesAnEmptyNickname) {
    auto* editor = new RVEditTextController();
    editor->setEditType(4);
    editor->setLastText(QStringLiteral("林晓"));
    open(editor);
    editor->textView()->setFocus();
    processEvents();
    EXPECT_TRUE(editor->cleanBtn()->isVisible());
    QTest::mouseClick(editor->cleanBtn(), Qt::LeftButton);
    EXPECT_EQ(editor->textView()->toPlainText(), "");
    EXPECT_EQ(editor->countLabel()->text(), "20/20");
    shoot("editor");

    // Three spaces are refused just like an empty text, so it isn't enough for the text to have a
    // length.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        editor->textView()->setPlainText(blank);
        QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
        processEvents();
        auto* alert = qobject_cast<UIAlertController*>(editor->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), RVEditTextController::kEmptyNameText);
        // The alert must be gone before the next pass, or that pass would find this one and take
        // it for its own.
        alert->triggerAction(alert->actions().first());
        waitFor([&] { return editor->presentedViewController() == nullptr; });
        // Refused on the device: no update was started.
        EXPECT_EQ(ProgressHUD::HUDForView(editor->view()), nullptr);
    }
}

// Edit type 9 has a maximum of 0. The text is then left whole and the counter goes below zero:
// three letters give 0 - 3, shown as -3/0 in red instead of the usual grey. Submitting is refused
// as too long, since 3 is more than 0.
TEST_F(SettingsScreens, EditorWithoutALimitNeverCutsAndRefusesAnyText) {
    auto* editor = new RVEditTextController();
    editor->setEditType(9);
    open(editor);
    EXPECT_EQ(editor->mMaxNum(), 0);
    editor->textView()->insertPlainText(QStringLiteral("abc"));
    EXPECT_EQ(editor->textView()->toPlainText(), "abc");
    EXPECT_EQ(editor->countLabel()->text(), "-3/0");
    EXPECT_EQ(textColour(editor->countLabel()), QColor(0xFF, 0, 0));
    QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
    processEvents();
    auto* alert = qobject_cast<UIAlertController*>(editor->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), RVEditTextController::kTooLongText);
}

// The button looks unavailable until the form has a type and a text, yet stays a stop whose
// description says what is missing.
TEST_F(SettingsScreens, FeedbackButtonNeedsAChosenTypeAndText) {
    auto* form = open(new RVFeedbackController());
    // Section 0 holds the type chips in row 0 and the text input in row 1. Both cells are fetched
    // once and used to the end of the test.
    auto* typeRow =
        qobject_cast<RVChargebackReasonTypeCell*>(form->tableView()->cellForRowAtIndexPath({0, 0}));
    auto* inputRow = qobject_cast<RVChargebackInputCell*>(form->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(typeRow, nullptr);
    ASSERT_NE(inputRow, nullptr);
    RVGradientButton* apply = form->applyBtn();
    // Look, button state and spoken description have to agree before the button counts as ready. A
    // false result doesn't tell which of them was off, so the description is checked separately
    // after the steps that leave something missing.
    const auto ready = [apply] {
        return !apply->showsUnavailable() && apply->currentState() == RVButton::State::Normal &&
               apply->accessibleDescription().isEmpty();
    };
    // Four chips at this width take two lines: 36 for the first, 15 between them and 36 for the
    // second make 87.
    EXPECT_EQ(typeRow->chipAreaHeight(), 87);
    EXPECT_FALSE(ready());
    EXPECT_TRUE(apply->isEnabled()) << "a stop even while the form is incomplete";
    EXPECT_EQ(apply->accessibleDescription(), RVFeedbackController::kNoTypeNorTextText);
    // From here the form goes through its states one change at a time: a type alone, a type and a
    // text, a text alone, then both again.
    typeRow->mCollectionView()->selectFromUser({0, 0});
    EXPECT_FALSE(ready()); // a type and no text
    EXPECT_EQ(apply->accessibleDescription(), RVFeedbackController::kNoTextText);
    inputRow->textView()->setFocus();
    typeCharacters(inputRow->textView(), QStringLiteral(" "));
    EXPECT_TRUE(ready()); // a blank counts as text
    typeRow->mCollectionView()->selectFromUser({0, 0});
    EXPECT_FALSE(ready()); // the chosen type tapped again
    EXPECT_EQ(apply->accessibleDescription(), RVFeedbackController::kNoTypeText);
    // Two types are chosen in a row without undoing the first. The second choice has to replace
    // it, which the loop below checks by collecting every selected item and finding just one.
    typeRow->mCollectionView()->selectFromUser({0, 1});
    typeRow->mCollectionView()->selectFromUser({0, 3});
    EXPECT_TRUE(ready());
    QStringList chosen;
    for (const auto& item : form->reasonList()) {
        if (item->isSelected) {
            chosen << item->reasonKey;
        }
    }
    EXPECT_EQ(chosen, QStringList{"0"}); // "其他", moved from "界面意见"
    // The cell is asked for after the choice was made, so its colours are those of the chosen
    // state.
    auto* chip =
        qobject_cast<RVChargebackReasonItemCell*>(typeRow->mCollectionView()->cellForItemAtIndexPath({0, 3}));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->fillColor(), UIColorXXKit::mainPrimary());
    EXPECT_EQ(textColour(chip->titleLabel()), QColor(Qt::white));
}

// From the keyboard: Return on 功能意见 chooses it, drawn and said so, with the focus staying on
// it; 提交意见 is a stop before that, and Return there says what is missing and sends nothing.
TEST_F(SettingsScreens, FeedbackTypeChosenByReturnIsShownAndSaidChosen) {
    // Time moves here when the test advances it, so how long a notice or an animation lasts
    // doesn't depend on the speed of the machine.
    VirtualTimeScope time;
    auto* form = open(new RVFeedbackController());
    // Key presses go to the focused widget, and Qt reports one when a window of the application is
    // active.
    QApplication::setActiveWindow(window.get());
    auto* typeRow =
        qobject_cast<RVChargebackReasonTypeCell*>(form->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(typeRow, nullptr);
    // Looks the chip up anew on each call, so the checks after a choice don't depend on the cell
    // fetched before it.
    const auto chipAt = [typeRow](int item) {
        return qobject_cast<RVChargebackReasonItemCell*>(
            typeRow->mCollectionView()->cellForItemAtIndexPath({0, item}));
    };
    // Gives the label of the current keyboard stop as the accessibility tree has it, so the checks
    // compare what a screen reader would say and not what is painted.
    const auto focusedLabel = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    // Moves the clock in steps of a tenth of a second and runs the events after each, so work that
    // one step sets off can go on in the next instead of everything falling due in a single jump.
    const auto advanceFor = [](double seconds) {
        for (double passed = 0; passed < seconds; passed += 0.1) {
            Clock::advance(0.1);
            processEvents();
        }
    };
    const auto pressReturn = [&] {
        // Without a focused widget the key goes to the active window, as keyClick needs a widget
        // to send it to.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : QApplication::activeWindow(),
                        Qt::Key_Return);
        advanceFor(0.5);
    };

    UIKeyboardNavigation::shared().focus({form->applyBtn(), -1});
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '提交意见'")) << "no stop before a type is chosen";
    // Made right before the key press, so what it collects belongs to this press.
    ScreenReaderAlerts alerts;
    pressReturn();
    const ProgressHUD* hud = ProgressHUD::HUDForView(form->view());
    ASSERT_NE(hud, nullptr) << "nothing said what is missing";
    EXPECT_TRUE(hud->isVisible());
    // The text may sit in either label of the notice, so both are joined before the search.
    EXPECT_TRUE((hud->label()->text() + hud->detailsLabel()->text())
                    .contains(RVFeedbackController::kNoTypeNorTextText));
    EXPECT_TRUE(alerts.said().join('\n').contains(RVFeedbackController::kNoTypeNorTextText))
        << alerts.said().join(", ").toStdString();
    // Three more virtual seconds pass, which sets the notice apart from the next key press.
    advanceFor(3.0);

    RVChargebackReasonItemCell* chip = chipAt(0);
    ASSERT_NE(chip, nullptr);
    UIKeyboardNavigation::shared().focus({chip, -1});
    ASSERT_TRUE(focusedLabel().contains(QStringLiteral("功能意见"))) << focusedLabel().toStdString();
    pressReturn();
    ASSERT_TRUE(form->selectReason() && form->selectReason()->isSelected);
    // Fetched again, since choosing a type may have redrawn the chips, and the colour and the
    // state are to be read from the cell now shown.
    chip = chipAt(0);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->fillColor(), UIColorXXKit::mainPrimary()) << "not drawn chosen";
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().selected) << "not said chosen";
    EXPECT_TRUE(focusedLabel().contains(QStringLiteral("功能意见"))) << focusedLabel().toStdString();
    // The other chips must say that they can be selected and are not. Without the selectable flag,
    // a screen reader could not tell an unchosen chip from plain text.
    for (int other = 1; other < int(form->reasonList().size()); ++other) {
        QAccessibleInterface* unchosen = QAccessible::queryAccessibleInterface(chipAt(other));
        EXPECT_TRUE(unchosen->state().selectable && !unchosen->state().selected) << other;
    }
    EXPECT_EQ(form->applyBtn()->accessibleDescription(), RVFeedbackController::kNoTextText);
    shoot("feedback-type-by-return");
}

// Checks the wrapping at two widths. At 375 three chips of 104 fit on a line and the fourth wraps;
// at 320 a third chip of 134 would need 402, so the lines hold two each. Both come to two lines,
// which is why the row height is 171 in either case.
TEST_F(SettingsScreens, FeedbackChipsAndTilesFitTheScreenWidth) {
    struct Case {
        DeviceProfile device;
        double width;
        double chipWidth;
        // The index of the chip that starts the second line, so the one before it must still lie
        // at the top.
        int firstOfSecondLine;
    };
    // No ready profile is used for a 320-point screen, so the iPhone 8 one is narrowed; its other
    // values stay as they are.
    DeviceProfile narrow = DeviceProfile::iPhone8();
    narrow.screenWidth = 320;
    for (const Case& c : {Case{DeviceProfile::iPhoneX(), 375, 104, 3}, Case{narrow, 320, 134, 2}}) {
        SCOPED_TRACE(c.width);
        DeviceProfile::setCurrent(c.device);
        EXPECT_DOUBLE_EQ(RVChargebackReasonTypeCell::chipSizeForScreenWidth(c.width).width(), c.chipWidth);
        RVChargebackReasonTypeCell row;
        row.resize(int(c.width), 171);
        row.show();
        QList<RVChargebackReasonItemPtr> items;
        for (const char* title : {"功能意见", "界面意见", "新需求", "其他"}) {
            items << RVChargebackReasonItem::factoryItemWithKey("k", title);
        }
        row.configReasonCell(items);
        processEvents();
        const QRectF first = row.mCollectionView()->frameForItemAtIndexPath({0, 0});
        const QRectF wrapped = row.mCollectionView()->frameForItemAtIndexPath({0, c.firstOfSecondLine});
        EXPECT_DOUBLE_EQ(first.height(), 36);
        const QRectF lastOfFirstLine =
            row.mCollectionView()->frameForItemAtIndexPath({0, c.firstOfSecondLine - 1});
        EXPECT_DOUBLE_EQ(lastOfFirstLine.y(), 0);
        EXPECT_DOUBLE_EQ(first.width(), c.chipWidth);
        EXPECT_DOUBLE_EQ(wrapped.y(), 36 + 15);
        EXPECT_DOUBLE_EQ(row.fittingHeight(c.width), 171);
    }
    // The side is not a whole number, so it is compared within a thousandth.
    EXPECT_NEAR(RVChargebackImageCell::tileSideForScreenWidth(375), 108.666, 0.001);
}

// Follows the picture list through adding, previewing and deleting. The list never holds more than
// three entries here, and the add tile is one of them while there is room.
TEST_F(SettingsScreens, FeedbackPicturesKeepTheAddTileLastAndAtMostThree) {
    // Writes a real picture into the test's home directory and describes it as the picker would.
    // The file has to exist because the preview is later expected to get an image for it.
    const auto photoFile = [&](int n) {
        const QString path = home.path() + QStringLiteral("/p%1.jpg").arg(n);
        QImage(40, 30, QImage::Format_RGB32).save(path);
        auto photo = std::make_shared<RVPhotoItem>();
        photo->filepath = path;
        photo->filename = QStringLiteral("p%1.jpg").arg(n);
        return photo;
    };
    PreviewStandIn* preview = nullptr;
    // The function holds references to local variables of this test, so it has to be unregistered
    // before the test returns.
    RVScreenRegistry::registerScreen("RVPhotoPreviewChooseController", [&](const QString&) {
        preview = new PreviewStandIn();
        return preview;
    });
    auto* form = open(new RVFeedbackController());
    // Writes the list as text, with + for the add tile and p for a picture, so that order and
    // number are checked in one comparison.
    const auto shape = [&] {
        QString text;
        for (const auto& item : form->imageList()) {
            text += item->isDefalut ? QLatin1Char('+') : QLatin1Char('p');
        }
        return text;
    };
    EXPECT_EQ(shape(), "+");
    form->photoPickerFinishSelectPhotos({photoFile(1), photoFile(2)});
    EXPECT_EQ(shape(), "pp+");
    form->didTakeCameraPhoto(QImage(64, 48, QImage::Format_RGB32));
    EXPECT_EQ(shape(), "ppp"); // a camera shot as the third picture takes the add tile's place
    EXPECT_TRUE(QFile::exists(form->imageList().last()->filepath));
    EXPECT_EQ(form->imageList().last()->imageSize, QSizeF(64, 48));
    shoot("feedback");

    // Opens the second picture, so the index handed over has to be 1, with all three pictures
    // passed along.
    form->presentPreviewChooseCtl(form->imageList().at(1));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->modelArray.size(), 3);
    EXPECT_EQ(preview->currentIndex, 1);
    EXPECT_FALSE(preview->modelArray.at(1)->previewPhoto.isNull());
    // Plays a delete in the preview. With the first picture gone, p2.jpg moves to the front, the
    // camera shot follows it and the add tile comes back in the free place.
    preview->deleteBlock(0);
    EXPECT_EQ(shape(), "pp+");
    EXPECT_EQ(form->imageList().first()->filename, "p2.jpg");
    preview->deleteBlock(5); // out of range: nothing
    EXPECT_EQ(shape(), "pp+");
    RVScreenRegistry::unregisterScreen("RVPhotoPreviewChooseController");
}

TEST_F(SettingsScreens, FeedbackCameraRefusedShowsTheAlertThatLeadsToSettings) {
    // The alert's message contains the application's display name, so it needs a known value here.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("澜序通"));
    // The refusal has to be in place before the camera is asked for, as that is when the form
    // decides between camera and alert.
    Permissions::shared().setStatus(PermissionKind::Camera, AuthorizationStatus::Denied);
    auto* form = open(new RVFeedbackController());
    form->showCameraCtl();
    processEvents();
    auto* alert = qobject_cast<UIAlertController*>(form->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "相机被禁用");
    EXPECT_EQ(alert->message(), "请在iPhone的\"设置-隐私-相机\"中允许澜序通访问你的相机");
    alert->triggerAction(alert->actions().first());
    // The address is opened some time after the action was triggered, so the test waits for it
    // instead of looking at once.
    ASSERT_TRUE(waitFor([] { return !UrlOpener::shared().openedURLs().isEmpty(); }));
    EXPECT_EQ(UrlOpener::shared().openedURLs(), QList<QUrl>{QUrl("app-settings:")});
    // The one entry is the add tile: a refused camera leaves no picture behind.
    EXPECT_EQ(form->imageList().size(), 1);
}

// The letters and the two units of the emoji come to 2001. The emoji is dropped whole, so 1999
// units stay, and the block reports the text after the cut, not the one that was pasted.
TEST_F(SettingsScreens, RemarkRefusesTextPastItsLimitWithANotice) {
    RVChargebackInputCell row;
    row.resize(375, int(RVChargebackInputCell::kHeight));
    row.show();
    QString reported;
    row.setTextChangedBlock([&](const QString& text) { reported = text; });
    row.textView()->insertPlainText(QString(1999, QLatin1Char('a')) + QStringLiteral("😀"));
    EXPECT_EQ(reported.size(), 1999);
    EXPECT_EQ(row.textView()->text().size(), 1999);
    // The row has no parent here, so it is its own window and the notice is found on it.
    const ProgressHUD* hud = ProgressHUD::HUDForView(row.window());
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->detailsLabel()->text().contains(RVChargebackInputCell::kLengthReachedText));
}

TEST_F(SettingsScreens, AboutRowsAndTheRightsNoticeAtTheBottom) {
    // The clock stands in 2031, so the year in the rights notice must come from it and not from
    // the real date. Noon in the middle of the year stays in 2031 whatever the time zone.
    VirtualTimeScope time(QDateTime(QDate(2031, 6, 1), QTime(12, 0)).toMSecsSinceEpoch());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(device);
        auto* about = open(new RVAboutController());
        QStringList titles;
        for (int row = 0; row < about->tableView()->numberOfRowsInSection(0); ++row) {
            titles << qobject_cast<RVAboutItemCell*>(about->tableView()->cellForRowAtIndexPath({0, row}))
                          ->titleLabel()
                          ->text();
        }
        EXPECT_EQ(titles, (QStringList{"投诉", "去评分", "注销账号"}));
        EXPECT_TRUE(about->footerView()->noticeLabel()->text().contains("2031"));
        // QRect::bottom() is the last row inside the rectangle, one less than y plus height. Hence
        // the extra 1: a footer flush with the lower edge gives a gap of 0, while the iPhone X
        // profile keeps 34 free.
        const int gap = about->view()->height() - about->footerView()->geometry().bottom() - 1;
        EXPECT_EQ(gap, device.hasBottomInset() ? 34 : 0);
        // The version label is searched for among all labels of the table, so the check doesn't
        // depend on which view holds it.
        const auto labels = about->tableView()->findChildren<QLabel*>();
        EXPECT_TRUE(
            std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "版本1.2.0"; }));
        shoot("about");

        // The third row, 注销账号, does nothing visible here: no screen is pushed and no address is
        // opened.
        about->tableView()->selectFromUser({0, 2});
        processEvents();
        EXPECT_EQ(navigation->topViewController(), about);
        EXPECT_TRUE(UrlOpener::shared().openedURLs().isEmpty());
        about->tableView()->selectFromUser({0, 1});
        ASSERT_EQ(UrlOpener::shared().openedURLs().size(), 1);
        EXPECT_EQ(UrlOpener::shared().openedURLs().first().scheme(), "http");
        EXPECT_TRUE(UrlOpener::shared().openedURLs().first().path().startsWith("/us/app/id"));
        // Emptied so that the next device again starts without addresses and counts exactly one.
        UrlOpener::shared().reset();
        about->tableView()->selectFromUser({0, 0});
        // The push animates on the virtual clock.
        for (int step = 0; step < 10 && navigation->isTransitioning(); ++step) {
            Clock::advance(0.1);
            processEvents();
        }
        ASSERT_NE(qobject_cast<RVFeedbackController*>(navigation->topViewController()), nullptr);
        navigation->popViewController(false);
        EXPECT_TRUE(waitFor([&] { return navigation->topViewController() == about; }))
            << navigation->viewControllers().size();
    }
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(SettingsScreens, AgreementRowsOpenTheirPagesWithoutSharing) {
    WebPageStandIn* opened = nullptr;
    RVScreenRegistry::registerScreen("RVWebViewController", [&](const QString& url) {
        opened = new WebPageStandIn(url);
        return opened;
    });
    // In the order of the rows. They are compared with the end of the address, so the test doesn't
    // depend on the server in front of them.
    const QStringList paths{"/about/privacyPolicy", "/about/userAgreement", "/about/legalStatement",
                            "/about/platformServiceAgreement"};
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(device);
        auto* list = open(new RVPrivacyPolicyController());
        EXPECT_EQ(list->title(), "账号服务与隐私协议");
        shoot("agreements");
        for (int row = 0; row < paths.size(); ++row) {
            SCOPED_TRACE(row);
            auto* cell =
                qobject_cast<RVGeneralSubTitleCell*>(list->aTableView()->cellForRowAtIndexPath({0, row}));
            EXPECT_EQ(cell->subTitleLabel()->text(), "");
            // The line under the last row runs from the edge, while the ones between rows are
            // indented by 15.
            EXPECT_EQ(cell->lineView()->x(), row == 3 ? 0 : 15);
            // Cleared before each selection, so the page of the previous row can't pass for the
            // one this row should open.
            opened = nullptr;
            list->aTableView()->selectFromUser({0, row});
            ASSERT_NE(opened, nullptr);
            EXPECT_TRUE(opened->url.endsWith(paths[row]));
            EXPECT_FALSE(opened->shareEnabled);
            navigation->popViewController(false);
            processEvents();
        }
    }
    RVScreenRegistry::unregisterScreen("RVWebViewController");
}

// Covers the four things the rows of the account page do: picture, nickname and date show the
// account, the picture row offers a sheet, the nickname row opens the editor and the date row does
// nothing.
TEST_F(SettingsScreens, AccountPageShowsTheProfileAndTheSheetOffersBothSources) {
    signIn([](RVAccount& a) {
        // Noon UTC falls on the same day from twelve hours behind UTC to just short of twelve
        // ahead, so the expected date holds in those time zones.
        a.registerTime = QStringLiteral("1688212800"); // 2023-07-01 12:00 UTC
        a.avatarUrl = QString();
    });
    for (const DeviceProfile& device : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(device);
        auto* page = open(new RVUserInfoSetController());
        EXPECT_EQ(page->title(), "账号与安全");
        UITableView* table = page->listTableView();
        auto* name = qobject_cast<RVUserInfoSetNameCell*>(table->cellForRowAtIndexPath({0, 1}));
        auto* date = qobject_cast<RVUserInfoSetNameCell*>(table->cellForRowAtIndexPath({0, 2}));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(name->contentLabel()->text(), "林晓");
        EXPECT_EQ(date->contentLabel()->text(), "2023-07-01");
        EXPECT_FALSE(date->mAccessoryView()->isVisible());
        // The order is checked after a reload, when the rows have been set up a second time and
        // could have ended up in another order in the accessibility tree.
        table->reloadData();
        processEvents();
        EXPECT_EQ(UIAccessibilityAudit::listOrderReport(window.get()).toStdString(), "")
            << "the rows are in the tree as they show";
        shoot("account");

        // The registration date can't be changed, so selecting it must bring up neither a sheet
        // nor a screen.
        table->selectFromUser({0, 2});
        processEvents();
        EXPECT_EQ(page->presentedViewController(), nullptr);
        EXPECT_EQ(navigation->topViewController(), page);
        table->selectFromUser({0, 0});
        processEvents();
        auto* sheet = qobject_cast<UIAlertController*>(page->presentedViewController());
        ASSERT_NE(sheet, nullptr);
        QStringList actions;
        for (const auto& action : sheet->actions()) {
            actions << action->title();
        }
        EXPECT_EQ(actions, (QStringList{"拍照", "从相册选择", "取消"}));
        waitFor([&] { return !sheet->isBeingPresented(); }); // pictured once it has slid in
        saveScreenshot(window.get(), QStringLiteral("settings-account-sheet-%1").arg(device.name));
        // The last action is 取消. The sheet has to be gone before the nickname row is selected.
        sheet->triggerAction(sheet->actions().last());
        waitFor([&] { return page->presentedViewController() == nullptr; });

        table->selectFromUser({0, 1});
        auto* editor = pushed<RVEditTextController>();
        ASSERT_NE(editor, nullptr);
        // Type 4 is the nickname edit with the limit of 20, and the editor starts with the stored
        // name.
        EXPECT_EQ(editor->editType(), 4u);
        EXPECT_EQ(editor->textView()->toPlainText(), "林晓");
    }
}

} // namespace
