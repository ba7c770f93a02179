// Settings, logout, the nickname editor, feedback with pictures and the account page's avatar,
// against the in-process platform server.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "ConfigApi.h"
#include "DeviceProfile.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "PlaceholderTextView.h"
#include "PlatformServer.h"
#include "ProgressHUD.h"
#include "RVAboutController.h"
#include "RVAccountDBHelper.h"
#include "RVAccountManager.h"
#include "RVButton.h"
#include "RVChargebackImageCell.h"
#include "RVChargebackInputCell.h"
#include "RVChargebackReasonTypeCell.h"
#include "RVEditTextController.h"
#include "RVFeedbackController.h"
#include "RVGradientButton.h"
#include "RVMineController.h"
#include "RVMineHeadInfoView.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPreviewChooseController.h"
#include "RVPrivacyPolicyController.h"
#include "RVSetListController.h"
#include "RVTabBarController.h"
#include "RVUserInfoSetController.h"
#include "RVUserInfoSetHeadCell.h"
#include "ScreenChecks.h"
#include "ServerContext.h"
#include "SoftKeyboard.h"
#include "SyntheticCamera.h"
#include "TypedText.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQShortVideoController.h"
#include "WQShortVideoView.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace testing_support;

namespace {

// Every text the HUD on the view shows now (a loading badge keeps its text in a label of its own).
QString hudText(QWidget* view) {
    // A null view, a view without a HUD and a HUD that is hidden all give the empty string, so
    // callers can poll this while a screen is still changing.
    const ProgressHUD* hud = view ? ProgressHUD::HUDForView(view) : nullptr;
    if (!hud || !hud->isVisible()) {
        return {};
    }
    QStringList texts;
    // The search goes through nested children too, and texts are joined with one space: labels "A"
    // and "B" give "A B". An exact comparison therefore holds just when a single label has text,
    // while contains() also works beside a second one.
    for (const QLabel* label : hud->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
        }
    }
    return texts.join(QLatin1Char(' '));
}

// Records the text of every label that comes on screen, so short-lived HUD texts are seen.
class ShownLabels : public QObject {
public:
    // Installed on the application, the filter sees events for widgets all over the window,
    // including HUDs made later. It records for as long as this object lives, so create it right
    // before the action whose labels matter.
    ShownLabels() { qApp->installEventFilter(this); }
    ~ShownLabels() override { qApp->removeEventFilter(this); }
    // The text is read at the moment of the Show event. A label that changes its text while
    // already visible adds no entry, and one shown empty is skipped. Returning false lets the
    // event go on to its widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && !label->text().isEmpty()) {
                texts << label->text();
            }
        }
        return false;
    }
    QStringList texts;
};

// Delivers the event straight to the widget's centre, without the event queue and without moving
// the clock; a caller that needs a press of some length advances the clock between the two calls.
// On release the buttons argument is empty, as Qt reports the state after the event.
void mouse(QWidget* target, QEvent::Type type) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// Fixture for tests that walk the stack of tab 3. openMineTab() comes first, because the other
// navigation helpers dereference what it brings up. The helpers that open a screen wait for it and
// return null if it does not come, so the tests assert the pointer before using it.
class SettingsEndToEnd : public ShellFixture {
protected:
    // The shell goes down first, while the photo folder and camera it may be using are still set
    // up. The three resets then undo process-wide state, which would otherwise carry over into the
    // next test in this binary.
    void TearDown() override {
        ShellFixture::TearDown();
        PhotoLibrary::shared().setRoot({});
        SyntheticCamera::reset();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    // A failed ASSERT here leaves this helper but not the test that called it. Waiting for the
    // name in the header means the user's data has reached the page before a test taps on it.
    void openMineTab() {
        launchSignedIn();
        ASSERT_TRUE(waitForSignedInLink());
        tabBar()->setSelectedIndex(3);
        ASSERT_TRUE(
            advanceUntil([&] { return mine() && mine()->headerView()->nameLabel()->text() == "林晓"; }));
    }
    // Null once the tab bar is gone, as after a logout. value(3) also yields null instead of
    // failing when there are fewer tabs, and qobject_cast passes null through.
    [[nodiscard]] UINavigationController* navigation() const {
        return tabBar() ? qobject_cast<UINavigationController*>(tabBar()->viewControllers().value(3))
                        : nullptr;
    }
    // Takes the bottom of the stack, not its top, so the page can still be read while other
    // screens are pushed over it.
    [[nodiscard]] RVMineController* mine() const {
        return navigation() ? qobject_cast<RVMineController*>(navigation()->viewControllers().value(0))
                            : nullptr;
    }
    // The wait's result is dropped on purpose: the second cast decides, giving the screen if it
    // arrived within the limit and null if some other screen is on top. navigation() itself must
    // not be null here.
    template <typename Screen> Screen* top() {
        advanceUntil([&] { return qobject_cast<Screen*>(navigation()->topViewController()) != nullptr; }, 3);
        return qobject_cast<Screen*>(navigation()->topViewController());
    }
    // Looks at the controller presented directly by the presenter. A picker wrapped in a
    // navigation controller is therefore asked for as UINavigationController, as pickPhotos()
    // does, and its list is taken from there.
    template <typename Screen> Screen* presentedBy(UIViewController* presenter) {
        advanceUntil([&] { return qobject_cast<Screen*>(presenter->presentedViewController()) != nullptr; },
                     3);
        return qobject_cast<Screen*>(presenter->presentedViewController());
    }
    RVSetListController* openSettings() {
        mine()->listTableView()->selectFromUser({0, 4});
        return top<RVSetListController>();
    }
    RVUserInfoSetController* openAccountPage() {
        mine()->headerView()->clickUserInfoView();
        return top<RVUserInfoSetController>();
    }
    // With no request sent yet the result is an empty object, whose values read as empty strings,
    // so a comparison in a test fails with a readable difference instead of reaching into an empty
    // array.
    QJsonObject lastParams(const QString& cmd) {
        const QJsonArray sent = requests(cmd);
        return sent.isEmpty() ? QJsonObject() : sent.last().toObject().value("params").toObject();
    }
    // Reads the row from the server's own store, which lets a test tell what the server saved from
    // what the client merely believes. An empty object means that the user has no row.
    QJsonObject serverUser() {
        for (const QJsonValue& row : harness.server().context().store.table("users")) {
            if (row.toObject().value("uid").toInteger() == kUid) {
                return row.toObject();
            }
        }
        return {};
    }
    // Writes the pictures before pointing the library at their folder, so the library never has
    // this root while it is still empty. Tests call this before launching the app.
    void useLibrary() {
        photo_fixture::write(m_library.path());
        PhotoLibrary::shared().setRoot(m_library.path());
    }
    // Picks the library's pictures of those ids in the presented picker and taps its done button.
    void pickPhotos(UIViewController* presenter, const QStringList& ids) {
        auto* pickerNavigation = presentedBy<UINavigationController>(presenter);
        ASSERT_NE(pickerNavigation, nullptr);
        auto* picker = qobject_cast<RVPhotoPickerPicListVC*>(pickerNavigation->viewControllers().value(0));
        ASSERT_NE(picker, nullptr);
        // The indexes below are looked up in allArray(), so the grid must have loaded first; a
        // search in an empty list would leave the index at -1 and fail for the wrong reason.
        ASSERT_TRUE(advanceUntil([&] { return !picker->photoListView()->visibleCells().isEmpty(); }, 20));
        for (const QString& id : ids) {
            // The position is searched by id, so the tests do not depend on how the library sorts
            // its pictures. The same number is then used as the grid's item, which requires the
            // grid to show allArray() in order in section 0.
            int index = -1;
            for (int i = 0; i < picker->allArray().size(); ++i) {
                if (picker->allArray()[i]->asset->localIdentifier == id) {
                    index = i;
                }
            }
            ASSERT_GE(index, 0) << id.toStdString();
            picker->photoListView()->selectFromUser({0, index});
        }
        QTest::mouseClick(picker->bottomBarView()->doneBtn(), Qt::LeftButton);
        // This waits for the picker to leave, not for what the presenter does with the pictures.
        // An upload may still be running afterwards, which is why the avatar test also waits for
        // its own callback.
        ASSERT_TRUE(advanceUntil([&] { return presenter->presentedViewController() == nullptr; }, 30));
    }
    void shoot(const QString& name) {
        // Gives transitions time to finish before the window is grabbed. The audit after it is an
        // EXPECT, so a finding on one screen is reported and the remaining screens are still
        // pictured.
        advanceFor(0.6);
        saveScreenshot(delegate->window(),
                       QStringLiteral("settings-e2e-%1-%2").arg(name, DeviceProfile::current().name));
        EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), QString()) << name.toStdString();
    }

    // Shoots the screen on top and checks what the picture shows: the window fills the device's
    // screen, the bar takes the status bar's and its own height with the screen's title first, the
    // texts are these, in this order, and none is cut or cramped.
    void shootShowing(const QString& name, const QStringList& texts) {
        // Many screens pass through this one helper, so the trace adds the screen's name to each
        // failure; the line of the failing check alone would not tell which screen it was.
        SCOPED_TRACE(name.toStdString());
        shoot(name);
        const DeviceProfile device = DeviceProfile::current();
        QWidget* window = delegate->window();
        EXPECT_EQ(window->size(), device.screenSize());
        UINavigationBar* bar = navigation()->navigationBar();
        EXPECT_TRUE(bar->isVisibleTo(window));
        EXPECT_EQ(QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()),
                  QRect(0, 0, device.screenWidth, device.topBarHeight()));
        EXPECT_EQ(textsOnScreen(window), texts);
        EXPECT_EQ(clippedTexts(window), QStringList());
    }

    // The profile is set before the app launches, so the window is built for that device. The path
    // then runs through settings, agreements, about and feedback, back to the root and on to the
    // account page.
    void shootEveryScreen(const DeviceProfile& device) {
        DeviceProfile::setCurrent(device);
        VirtualTimeScope time;
        openMineTab();
        auto* settings = openSettings();
        ASSERT_NE(settings, nullptr);
        // Built from the build's version macro, so a version change needs no edit here. The same
        // text is expected on both the settings and the about screen.
        const QString version = QStringLiteral("版本%1").arg(LANXU_VERSION);
        shootShowing("settings", {"设置", "账号与安全", "手机号", "13800000001", "支付宝账号(收款账户)",
                                  "未授权", "隐私政策", "Tamrino", version, "退出登录"});
        settings->setTableView()->selectFromUser({2, 0});
        ASSERT_NE(top<RVPrivacyPolicyController>(), nullptr);
        shootShowing("agreements", {"账号服务与隐私协议", "沃澜奇隐私权政策", "沃澜奇用户协议",
                                    "沃澜奇法律声明", "沃澜奇网平台服务协议"});
        // Popping without animation puts settings back on top at once, so the next row can be
        // selected right away. The settings pointer stays usable because that screen remained in
        // the stack below the one popped.
        navigation()->popViewController(false);
        settings->setTableView()->selectFromUser({2, 1});
        auto* about = top<RVAboutController>();
        ASSERT_NE(about, nullptr);
        shootShowing("about", {"关于", "Tamrino", version, "投诉", "去评分", "注销账号",
                               "Copyright © 2023 Tamrino. All Rights Reserved."});
        about->tableView()->selectFromUser({0, 0});
        ASSERT_NE(top<RVFeedbackController>(), nullptr);
        shootShowing("feedback-empty",
                     {"意见反馈", "反馈类型", "功能意见", "界面意见", "新需求", "其他", "备注", "提交意见"});
        // Drops feedback, about and settings together, so the pointers to those screens must not
        // be used after this line.
        navigation()->popToRootViewController(false);
        auto* page = openAccountPage();
        ASSERT_NE(page, nullptr);
        shootShowing("account-page",
                     {"账号与安全", "头像", "昵称", "林晓", "注册时间", "2023-07-01", "注销账号"});
    }

    // Removed with the fixture object, after TearDown() has already taken the library off this
    // folder.
    QTemporaryDir m_library;
};

TEST_F(SettingsEndToEnd, LogoutReturnsToTheLoginRootAndForgetsTheUser) {
    VirtualTimeScope time;
    openMineTab();
    auto* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // Makes the later check for 0 meaningful: without a uid set before the logout, it would hold
    // even if logging out cleared nothing.
    ASSERT_NE(ConfigApi::values().uid, 0u);
    settings->setTableView()->selectFromUser({3, 0});
    // Read with no time advanced since the tap, so the text has to appear within the tap itself
    // and not only once the server answers.
    EXPECT_EQ(hudText(navigation()->view()), RVSetListController::kExitingText);
    // Both conditions are needed: the tab bar has gone and a new root has taken its place. The
    // checks below then cover the current account, the stored login row and the identity that
    // requests carry.
    ASSERT_TRUE(advanceUntil([&] { return tabBar() == nullptr && root() != nullptr; }));
    auto* login = qobject_cast<UINavigationController*>(root());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->viewControllers().value(0)->metaObject()->className(),
              QByteArray("RVAutoLoginController"));
    EXPECT_EQ(RVAccountManager::currentAccount(), nullptr);
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount(), nullptr);
    EXPECT_EQ(ConfigApi::values().uid, 0u);
    EXPECT_TRUE(ConfigApi::values().cookie.isEmpty());
}

TEST_F(SettingsEndToEnd, AFailedLogoutKeepsTheAccountAndTheLinkIdentity) {
    VirtualTimeScope time;
    openMineTab();
    auto* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // A copy taken before the tap, to compare with after the failure. The scripted failure applies
    // once, so it is used up by this logout and later requests are answered normally.
    const ConfigApi::Values before = ConfigApi::values();
    harness.post("fail", {{"cmd", "logout"}, {"code", 1}, {"msg", "x"}, {"times", 1}});
    settings->setTableView()->selectFromUser({3, 0});
    ASSERT_TRUE(advanceUntil(
        [&] { return hudText(navigation()->view()).contains(RVSetListController::kExitFailedText); }));
    EXPECT_NE(tabBar(), nullptr);
    EXPECT_EQ(navigation()->topViewController(), settings);
    ASSERT_NE(RVAccountManager::currentAccount(), nullptr);
    EXPECT_EQ(ConfigApi::values().uid, before.uid);
    EXPECT_EQ(ConfigApi::values().cookie, before.cookie);
    EXPECT_EQ(ConfigApi::values().userAgent, before.userAgent);
    // Requests still carry the user: the account refreshes.
    const int asked = int(requests(RVAccountManager::kUserInfoInterface).size());
    bool refreshed = false;
    RVAccountManager::reqCurrentUserInfoComplicationBlock([&](bool ok) { refreshed = ok; });
    ASSERT_TRUE(advanceUntil([&] { return refreshed; }));
    // Compared with the earlier count rather than with a fixed number, since launching and opening
    // the page may already have asked for the user's details.
    EXPECT_GT(requests(RVAccountManager::kUserInfoInterface).size(), asked);
}

TEST_F(SettingsEndToEnd, TheEditorCutsTheNicknameAndTheMinePageShowsIt) {
    VirtualTimeScope time;
    openMineTab();
    auto* page = openAccountPage();
    ASSERT_NE(page, nullptr);
    page->listTableView()->selectFromUser({0, 1});
    auto* editor = top<RVEditTextController>();
    ASSERT_NE(editor, nullptr);
    editor->textView()->clear();
    editor->textView()->setFocus();
    // Six Chinese characters and the letters A to N make exactly 20, so name.left(20) is the whole
    // name and the XYZ typed after it is what gets cut. The counter shows what is left: 20 - 20
    // gives "0/20".
    const QString name = QStringLiteral("小林的新名字ABCDEFGHIJKLMN");
    typeCharacters(editor->textView(), name + QStringLiteral("XYZ"));
    EXPECT_EQ(editor->textView()->toPlainText(), name.left(20));
    EXPECT_EQ(editor->countLabel()->text(), "0/20");
    shoot("editor");
    QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
    // The editor has left the stack once this holds, so its pointer is done with. The cut name is
    // then followed through the request, the server's row, the account in memory, the stored
    // account and finally the label.
    ASSERT_TRUE(advanceUntil([&] { return navigation()->topViewController() == page; }));
    EXPECT_EQ(lastParams("tamrino.Member.user.upUserInfo").value("nickname").toString(), name.left(20));
    EXPECT_EQ(serverUser().value("nickname").toString(), name.left(20));
    EXPECT_EQ(RVAccountManager::currentAccount()->nickname, name.left(20));
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->nickname, name.left(20));
    navigation()->popViewController(false);
    ASSERT_TRUE(advanceUntil([&] { return mine()->headerView()->nameLabel()->text() == name.left(20); }));
}

TEST_F(SettingsEndToEnd, TheEditorSendsOneUpdateAtATimeAndTriesAgainAfterAFailure) {
    VirtualTimeScope time;
    openMineTab();
    auto* page = openAccountPage();
    ASSERT_NE(page, nullptr);
    page->listTableView()->selectFromUser({0, 1});
    auto* editor = top<RVEditTextController>();
    ASSERT_NE(editor, nullptr);
    editor->textView()->setPlainText(QStringLiteral("小林"));
    const QString cmd = QStringLiteral("tamrino.Member.user.upUserInfo");

    // The failure is good for one request. Had both taps sent, the second request would have met a
    // normal answer and changed the name, and the count below would be 2 instead of 1.
    harness.post("fail", {{"cmd", cmd}, {"code", 1}, {"msg", "昵称更新失败"}, {"times", 1}});
    QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
    QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return hudText(editor->view()) == "昵称更新失败"; }));
    EXPECT_EQ(requests(cmd).size(), 1);

    // After a failure the next tap sends again; its second tap still sends nothing.
    harness.post("delay", {{"cmd", cmd}, {"seconds", 1}});
    QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
    QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return navigation()->topViewController() == page; }));
    EXPECT_EQ(requests(cmd).size(), 2);
    EXPECT_EQ(serverUser().value("nickname").toString(), "小林");
}

TEST_F(SettingsEndToEnd, FeedbackWithTwoPicturesUploadsThemThenSendsTheirAddresses) {
    VirtualTimeScope time;
    useLibrary();
    openMineTab();
    mine()->listTableView()->selectFromUser({0, 2});
    auto* form = top<RVFeedbackController>();
    ASSERT_NE(form, nullptr);
    auto* typeRow =
        qobject_cast<RVChargebackReasonTypeCell*>(form->tableView()->cellForRowAtIndexPath({0, 0}));
    auto* inputRow = qobject_cast<RVChargebackInputCell*>(form->tableView()->cellForRowAtIndexPath({0, 1}));
    auto* imageRow = qobject_cast<RVChargebackImageCell*>(form->tableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_TRUE(typeRow && inputRow && imageRow);
    // The chip's position is not what the server gets: item 3 is sent as type "0", as checked at
    // the end of the test.
    typeRow->mCollectionView()->selectFromUser({0, 3}); // "其他"
    inputRow->textView()->setFocus();
    typeCharacters(inputRow->textView(), QStringLiteral("希望增加夜间模式"));
    inputRow->textView()->clearFocus();

    imageRow->mCollectionView()->selectFromUser({0, 0}); // the add tile
    auto* sheet = presentedBy<UIAlertController>(form);
    ASSERT_NE(sheet, nullptr);
    // The untitled sheet gives its panel no name, so it is pictured without the audit.
    advanceFor(0.6);
    saveScreenshot(delegate->window(),
                   QStringLiteral("settings-e2e-feedback-sheet-%1").arg(DeviceProfile::current().name));
    sheet->triggerAction(sheet->actions().at(1)); // "从手机相册选择"
    pickPhotos(form, {"png", "jpeg-up"});
    // Two pictures plus the add tile, which stays last and is marked by isDefalut. The preview
    // opened below counts the pictures alone, so it has 2 models, and item 1 opens as its second
    // page.
    ASSERT_EQ(form->imageList().size(), 3);
    EXPECT_TRUE(form->imageList().last()->isDefalut);
    // A picture opens the chosen-photos preview at its page.
    auto* pictures = qobject_cast<RVChargebackImageCell*>(form->tableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(pictures, nullptr);
    pictures->mCollectionView()->selectFromUser({0, 1});
    auto* preview = top<RVPhotoPreviewChooseController>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->modelArray().size(), 2);
    EXPECT_EQ(preview->currentModelIndex(), 1);
    navigation()->popViewController(false);
    ASSERT_TRUE(advanceUntil([&] { return navigation()->topViewController() == form; }));
    shoot("feedback");

    // Must exist before the tap: by the time the waits below return, the progress and success
    // texts may already have gone from the screen.
    ShownLabels shown;
    ASSERT_TRUE(form->applyBtn()->isEnabled());
    QTest::mouseClick(form->applyBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.Member.user.setFeedback").isEmpty(); }, 30));
    ASSERT_TRUE(advanceUntil([&] { return navigation()->topViewController() == mine(); }, 10));
    EXPECT_TRUE(shown.texts.contains("图片上传中"));
    // Either "图片上传中(0/2)" or "图片上传中(1/2)" satisfies this. Which of them comes on screen as a newly
    // shown label depends on timing, so the test does not insist on both.
    EXPECT_FALSE(shown.texts.filter(QRegularExpression("^图片上传中\\([01]/2\\)$")).isEmpty())
        << shown.texts.join("|").toStdString();
    EXPECT_TRUE(shown.texts.contains("提交中"));
    EXPECT_TRUE(shown.texts.contains(RVFeedbackController::kSuccessText));

    const QJsonObject sent = lastParams("tamrino.Member.user.setFeedback");
    EXPECT_EQ(sent.value("type").toString(), "0");
    EXPECT_EQ(sent.value("content").toString(), "希望增加夜间模式");
    // The addresses travel as one comma-separated string. Fetching each from the server shows that
    // the upload was really stored, and the final comparison shows that one picture was not sent
    // twice.
    const QStringList urls = sent.value("pic").toString().split(',');
    ASSERT_EQ(urls.size(), 2);
    for (const QString& url : urls) {
        EXPECT_TRUE(url.startsWith(harness.baseUrl().toString())) << url.toStdString();
        EXPECT_EQ(harness.http("GET", QUrl(url).path()).status, 200);
    }
    EXPECT_NE(urls[0], urls[1]);
}

TEST_F(SettingsEndToEnd, TheAvatarChangesThroughTheLibraryAndThroughTheCamera) {
    VirtualTimeScope time;
    useLibrary();
    // A 16:9 frame, so that the 600 x 600 result checked at the end can't come from a camera
    // picture that was square to begin with.
    SyntheticCamera::setFrameSize({320, 180});
    openMineTab();
    auto* page = openAccountPage();
    ASSERT_NE(page, nullptr);
    const auto avatarOf = [&] {
        return qobject_cast<RVUserInfoSetHeadCell*>(page->listTableView()->cellForRowAtIndexPath({0, 0}));
    };
    // Set by the page's callback once the change is through. It is captured by reference, so the
    // same flag serves both rounds and has to be cleared between them, or the second wait would
    // end at once.
    bool told = false;
    page->setUpdateUserInfoBlock([&] { told = true; });

    // From the library.
    page->listTableView()->selectFromUser({0, 0});
    auto* sheet = presentedBy<UIAlertController>(page);
    ASSERT_NE(sheet, nullptr);
    sheet->triggerAction(sheet->actions().at(1)); // "从相册选择"
    pickPhotos(page, {"png"});
    ASSERT_TRUE(advanceUntil([&] { return told; }, 30));
    const QString libraryAvatar = serverUser().value("avatar").toString();
    EXPECT_TRUE(libraryAvatar.startsWith(harness.baseUrl().toString()));
    EXPECT_EQ(RVAccountManager::currentAccount()->avatarUrl, libraryAvatar);
    EXPECT_EQ(lastParams("tamrino.Member.user.upUserInfo").value("head_url").toString(), libraryAvatar);
    // The image is waited for separately, as the callback can come before the picture at the new
    // address has been loaded into the row.
    ASSERT_TRUE(advanceUntil([&] { return !avatarOf()->avatarView()->image().isNull(); }));

    // From the camera: a photo of any shape goes up as a 600 x 600 PNG.
    told = false;
    page->listTableView()->selectFromUser({0, 0});
    sheet = presentedBy<UIAlertController>(page);
    ASSERT_NE(sheet, nullptr);
    sheet->triggerAction(sheet->actions().at(0)); // "拍照"
    auto* camera = presentedBy<WQShortVideoController>(page);
    ASSERT_NE(camera, nullptr);
    // The capture session starts in its own time, so the shutter is pressed only after it runs.
    ASSERT_TRUE(
        advanceUntil([&] { return camera->captureCoordinator()->captureSession()->isRunning(); }, 20));
    Clock::advance(0.2);
    QWidget* ring = camera->shortVideoView()->controlView();
    // mouse() moves no clock, so the press is given its length by hand: 0.1 between press and
    // release. The confirm button then appears once the shot has been taken.
    mouse(ring, QEvent::MouseButtonPress);
    Clock::advance(0.1);
    mouse(ring, QEvent::MouseButtonRelease);
    ASSERT_TRUE(advanceUntil([&] { return camera->shortVideoView()->confirmBtn()->isVisible(); }, 30));
    camera->shortVideoView()->confirmBtn()->click();
    ASSERT_TRUE(advanceUntil([&] { return told; }, 30));
    const QString cameraAvatar = serverUser().value("avatar").toString();
    EXPECT_NE(cameraAvatar, libraryAvatar);
    // The stored file is fetched and decoded, so the size is measured on what the server holds and
    // not on an image still in the client.
    const auto picture = harness.http("GET", QUrl(cameraAvatar).path());
    ASSERT_EQ(picture.status, 200);
    const QImage uploaded = QImage::fromData(picture.body, "PNG");
    EXPECT_EQ(uploaded.size(), QSize(600, 600));
    EXPECT_EQ(RVAccountManager::currentAccount()->avatarUrl, cameraAvatar);
    shoot("account");
}

TEST_F(SettingsEndToEnd, EveryScreenOnTheNotchedProfile) {
    shootEveryScreen(DeviceProfile::iPhoneX());
}

TEST_F(SettingsEndToEnd, EveryScreenOnTheClassicProfile) {
    shootEveryScreen(DeviceProfile::iPhone8());
}

// The feedback's remark on the phone the parameter names ("x" or "8").
class FeedbackOnDevice : public SettingsEndToEnd, public ::testing::WithParamInterface<const char*> {
protected:
    // The device comes first, so whatever the base set-up and the later launch build is laid out
    // for it. The inherited TearDown() puts the default profile back.
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
        SettingsEndToEnd::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Phones, FeedbackOnDevice, ::testing::Values("x", "8"));

// In the remark, a text area, the soft keyboard's return key reads 换行 and breaks the line:
// nothing is submitted and the keyboard stays.
TEST_P(FeedbackOnDevice, TheRemarksReturnKeyBreaksTheLine) {
    VirtualTimeScope time;
    openMineTab();
    mine()->listTableView()->selectFromUser({0, 2});
    auto* form = top<RVFeedbackController>();
    ASSERT_NE(form, nullptr);
    // A widget reports hasFocus() only while its window is active, so without this the focus check
    // at the end could not hold.
    QApplication::setActiveWindow(delegate->window());
    auto* inputRow = qobject_cast<RVChargebackInputCell*>(form->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(inputRow, nullptr);
    PlaceholderTextView* remark = inputRow->textView();
    // The click goes to the viewport, the child widget that receives mouse events in a Qt scroll
    // area.
    QTest::mouseClick(remark->viewport(), Qt::LeftButton);
    advanceFor(1.0);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(softReturnKeyCaption(), QStringLiteral("换行"));
    // The "b" after the return key shows that typing goes on in the same field: "a", a line break
    // and "b" give "a\nb".
    for (const char* key : {"a", "换行", "b"}) {
        ASSERT_TRUE(tapSoftKey(QString::fromUtf8(key))) << key;
    }
    advanceFor(1.0);
    EXPECT_EQ(remark->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_TRUE(remark->hasFocus());
    EXPECT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(navigation()->topViewController(), form);
    EXPECT_TRUE(requests("tamrino.Member.user.setFeedback").isEmpty());
    saveScreenshot(delegate->window(), QStringLiteral("settings-e2e-feedback-return-key-%1").arg(GetParam()));
}

// From the keyboard alone: Tab reaches 功能意见, Return chooses it, drawn and read as chosen with
// the focus staying on it; 提交意见 is a stop before the remark is written, and Return there says
// what is missing and sends nothing.
TEST_P(FeedbackOnDevice, ATypeChosenByReturnIsShownAndReadChosen) {
    VirtualTimeScope time;
    openMineTab();
    mine()->listTableView()->selectFromUser({0, 2});
    auto* form = top<RVFeedbackController>();
    ASSERT_NE(form, nullptr);
    QApplication::setActiveWindow(delegate->window());
    advanceFor(1.0);
    const auto focused = [] {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    };
    // The target is looked up again at each press, because Tab moves the focus. Before the first
    // Tab nothing may have it, and the key then goes to the active window.
    const auto press = [](Qt::Key key) {
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), key);
        advanceFor(0.5);
    };
    // Walks at most 12 stops and keeps their labels. If the chip is not reached, the failure
    // prints the route taken, which shows where the Tab order went.
    QStringList walked;
    const QString chipLabel = QStringLiteral("ListItem '功能意见'");
    for (int i = 0; i < 12 && focused() != chipLabel; ++i) {
        press(Qt::Key_Tab);
        walked << focused();
    }
    ASSERT_EQ(focused(), chipLabel) << walked.join(", ").toStdString();
    // The row reads as its title, its chips one by one, not as one list of every type.
    EXPECT_TRUE(walked.contains(QStringLiteral("ListItem '反馈类型'"))) << walked.join(", ").toStdString();
    QWidget* chip = QApplication::focusWidget();
    press(Qt::Key_Return);
    ASSERT_TRUE(form->selectReason() && form->selectReason()->isSelected) << "Return chose nothing";
    EXPECT_EQ(form->selectReason()->reasonTitle, QStringLiteral("功能意见"));
    EXPECT_EQ(focused(), chipLabel);
    QAccessibleInterface* element =
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->state().selected) << "not read as chosen";
    ASSERT_NE(chip, nullptr);
    // The pixel is taken at mid height, a third of the width left of the centre: on a chip 90
    // wide, 30 to the left. The colour must match exactly, so that point has to lie on the plain
    // fill and not on the title.
    const QImage drawn = delegate->window()->grab().toImage();
    const QPoint centre =
        chip->mapTo(delegate->window(), chip->rect().center()) - QPoint(chip->width() / 3, 0);
    EXPECT_EQ(drawn.pixelColor(centre), UIColorXXKit::mainPrimary()) << "not drawn as chosen";
    saveScreenshot(delegate->window(),
                   QStringLiteral("settings-e2e-feedback-type-by-return-%1").arg(GetParam()));

    UIKeyboardNavigation::shared().focus({form->applyBtn(), -1});
    ASSERT_EQ(focused(), QStringLiteral("Button '提交意见'"));
    press(Qt::Key_Return);
    const ProgressHUD* hud = ProgressHUD::HUDForView(form->view());
    ASSERT_TRUE(hud && hud->isVisible()) << "nothing said what is missing";
    // The message may be in the main or in the details label, so the two are joined before the
    // search.
    EXPECT_TRUE(
        (hud->label()->text() + hud->detailsLabel()->text()).contains(RVFeedbackController::kNoTextText));
    // Leaves time for a request that was wrongly started to show up; checking straight after the
    // key could miss it.
    advanceFor(3.0);
    EXPECT_TRUE(requests("tamrino.Member.user.setFeedback").isEmpty());
    EXPECT_EQ(navigation()->topViewController(), form);
}

// The nickname editor on the phone the parameter names.
class NicknameOnDevice : public FeedbackOnDevice {};

// A derived fixture is a suite of its own in GoogleTest, so it needs its own phones, and the
// feedback tests are not run again under this name.
INSTANTIATE_TEST_SUITE_P(Phones, NicknameOnDevice, ::testing::Values("x", "8"));

// A nickname is one line: the editor's return key reads 完成, puts no line break in (which 提交
// would send and the server refuse), closes the keyboard and leaves the field with the focus.
TEST_P(NicknameOnDevice, TheReturnKeyEndsTheEntry) {
    VirtualTimeScope time;
    openMineTab();
    auto* page = openAccountPage();
    ASSERT_NE(page, nullptr);
    page->listTableView()->selectFromUser({0, 1});
    auto* editor = top<RVEditTextController>();
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(delegate->window());
    QPlainTextEdit* field = editor->textView();
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    advanceFor(1.0);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_EQ(softReturnKeyCaption(), QStringLiteral("完成"));
    // The field already holds the current nickname, so the result is compared with it plus the
    // typed letter: "林晓" becomes "林晓a". This relies on the click having put the cursor at the end
    // of the text.
    const QString before = field->toPlainText();
    for (const char* key : {"a", "完成"}) {
        ASSERT_TRUE(tapSoftKey(QString::fromUtf8(key))) << key;
    }
    advanceFor(1.0);
    EXPECT_EQ(field->toPlainText(), before + "a");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    // The soft keyboard has closed by now, so this sends the Return of a physical keyboard, a
    // separate way in that must not break the line either.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->toPlainText(), before + "a") << "a key's Return broke the line";
    EXPECT_TRUE(requests("tamrino.Member.user.upUserInfo").isEmpty());
    saveScreenshot(delegate->window(), QStringLiteral("settings-e2e-nickname-return-key-%1").arg(GetParam()));
}
