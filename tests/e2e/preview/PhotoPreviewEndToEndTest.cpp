// Photos sent from the chat through the picker's preview, against the in-process platform
// server: picked in the grid, the choice changed in the preview and sent from there; and the
// composer's offer of the newest photo, opened and sent in its one-photo preview.
#include "../shell/ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "RVButton.h"
#include "RVMessageItem.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerPicListCell.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPickerPreviewVC.h"
#include "RVPopScaleView.h"
#include "RVTabBarController.h"
#include "UIAccessibilityAudit.h"
#include "UICollectionView.h"
#include "UIImageView.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"
#include "WQMessageInputView.h"
#include "WQMoreMenuCell.h"
#include "WQMoreMenuView.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace testing_support;

// Runs the preview tests on a phone profile with a photo library in a temporary folder. Each test
// fills that folder and sets it as the library root itself, since the two need different contents.
class PhotoPreviewEndToEnd : public ProfiledShellFixture {
protected:
    // The root is cleared here, while the folder still exists. The folder is deleted later, when
    // the fixture object is destroyed.
    void TearDown() override {
        settle(1);
        ProfiledShellFixture::TearDown();
        PhotoLibrary::shared().setRoot({});
    }
    void openChat() {
        launchOnMessagesTab();
        m_chat = openChatWith(kService);
        ASSERT_NE(m_chat, nullptr);
        QApplication::setActiveWindow(delegate->window());
    }
    void shot(const QString& state) {
        settle(0.5);
        saveScreenshot(delegate->window(), QStringLiteral("e2e-preview-%1-%2").arg(state, device()));
    }
    // Time passes after the click, so whatever it started can move on. A test that needs two
    // clicks with nothing between them calls click() on the button instead.
    void tap(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle(0.6);
    }
    // The button toggles the panel, so this must be called while the panel is closed; otherwise it
    // would close it and the check for type 3 would fail.
    void openMorePanel() {
        tap(m_chat->inputBar()->inputView()->moreBtn());
        settle(1);
        ASSERT_EQ(m_chat->container()->textViewInputViewType(), 3u);
    }
    // The picture messages of the conversation, oldest first.
    QList<std::shared_ptr<RVMessageItem>> pictures() const {
        QList<std::shared_ptr<RVMessageItem>> found;
        for (const auto& message : m_chat->messageArray()) {
            if (message->categoryType() == 0 && message->msgType == 3) {
                found << message;
            }
        }
        return found;
    }
    // Counts what was requested of the server, not what the chat shows. The content is itself JSON
    // held in a string, so it is parsed a second time, and its type is the string "3" where the
    // message item has the number 3. Requests of other types add 0.
    int sentPictures() {
        int count = 0;
        for (const QJsonValue& request : requests(QStringLiteral("customer.visitor.msg.send"))) {
            const QString content = request.toObject().value("params").toObject().value("content").toString();
            count += QJsonDocument::fromJson(content.toUtf8()).object().value("type").toString() == "3";
        }
        return count;
    }

    // Becomes null by itself if the chat controller is destroyed.
    QPointer<WQMT_BaseChatController> m_chat;
    QTemporaryDir m_library;
};

TEST_P(PhotoPreviewEndToEnd, PickedInTheGridChangedInThePreviewAndSentFromIt) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    photo_fixture::write(m_library.path());
    PhotoLibrary::shared().setRoot(m_library.path());
    openChat();
    openMorePanel();
    WQMoreMenuCell* photos = nullptr;
    // The entry is recognised by its item type, so its position in the panel does not matter.
    for (UICollectionViewCell* cell : m_chat->container()->moreMenuView()->collectionView()->visibleCells()) {
        auto* more = qobject_cast<WQMoreMenuCell*>(cell);
        if (more && more->item() && more->item()->type == WQMoreMenuItem::Photo) {
            photos = more;
        }
    }
    ASSERT_TRUE(photos);
    tap(photos->iconButton());
    auto* pickerStack = qobject_cast<UINavigationController*>(m_chat->presentedViewController());
    ASSERT_TRUE(pickerStack);
    auto* picker = qobject_cast<RVPhotoPickerPicListVC*>(pickerStack->topViewController());
    ASSERT_TRUE(picker);
    // Waiting for all 18 entries keeps the search in the next lambda from running over a list that
    // is still filling.
    ASSERT_TRUE(advanceUntil([&] { return picker->allArray().size() == 18; }, 20));
    // Scrolls the photo to the middle without animation before tapping, so that its cell is on
    // screen. The return leaves the lambda at the first match; running out of the loop means the
    // identifier is unknown, which is recorded as a failure.
    auto pick = [&](const QString& id) {
        for (int i = 0; i < picker->allArray().size(); ++i) {
            if (picker->allArray()[i]->asset->localIdentifier == id) {
                picker->photoListView()->scrollToItemAtIndexPath(
                    {0, i}, UICollectionViewScrollPosition::CenteredVertically, false);
                settle(0.2);
                tap(picker->photoListView()->cellForItemAtIndexPath({0, i}));
                return;
            }
        }
        ADD_FAILURE() << id.toStdString();
    };
    // The order of these calls sets the numbers: long is 1, heic 2 and huge 3.
    pick("long");
    pick("heic");
    pick("huge");
    ASSERT_EQ(picker->manager()->selectedCount(), 3);
    tap(picker->bottomBarView()->preViewBtn());
    auto* preview = qobject_cast<RVPhotoPickerPreviewVC*>(pickerStack->topViewController());
    ASSERT_TRUE(preview);
    shot("picker-preview");

    // The second page is put back out of the choice; the third becomes the second.
    swipe(preview->collectionView(), 300, 60);
    settle();
    ASSERT_EQ(preview->currentModelIndex(), 1);
    tap(preview->rightBarButton());
    swipe(preview->collectionView(), 300, 60);
    settle();
    // Unpicking heic does not remove its page, so huge is still at index 2. Its number drops from
    // 3 to 2, and the count beside the send button also reads 2.
    ASSERT_EQ(preview->currentModelIndex(), 2);
    EXPECT_EQ(preview->selectIndexLabel()->text(), "2");
    EXPECT_EQ(preview->bottomView()->countLabel()->text(), "2");
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), "");
    shot("picker-preview-changed");

    // New messages follow the older ones, so skipping this many leaves just those the send adds.
    const qsizetype before = pictures().size();
    tap(preview->bottomView()->doneBtn());
    // The picks are read on a worker before they go: sending closes the picker once they have been.
    EXPECT_TRUE(advanceUntil([&] { return m_chat->presentedViewController() == nullptr; }, 20))
        << "sending closes the picker";
    const auto sent = pictures().mid(before);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0)->localIdentifier, "long");
    EXPECT_EQ(sent.at(1)->localIdentifier, "huge");
    // The chat already lists both pictures once the picker has closed; their requests may follow
    // later, hence the separate and longer wait.
    ASSERT_TRUE(advanceUntil([&] { return sentPictures() == 2; }, 60));
    shot("picker-sent");
}

// One chat and one offer button serve the whole test while the library is rewritten beneath them,
// so each stage starts from the panel state the previous one left.
TEST_P(PhotoPreviewEndToEnd, TheNewestRecentPhotoIsOfferedAndSentFromItsPreview) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // A library whose newest photo was taken 31 minutes ago: too old to offer.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 220));
    ASSERT_TRUE(picture.save(m_library.filePath("recent.jpg"), "JPG", 90));
    // Writes a library of one photo dated the given number of minutes before the clock's present:
    // 31 gives 1860 seconds ago, 29 gives 1740. The file is closed before the root is set again,
    // so the manifest is complete on disk by then.
    auto writeLibrary = [&](int minutesAgo) {
        const QString created = Clock::now().toUTC().addSecs(-60 * minutesAgo).toString(Qt::ISODate);
        const QByteArray manifest =
            QStringLiteral(R"({"authorization":"authorized","assets":[)"
                           R"({"id":"recent","file":"recent.jpg","mediaType":"image","created":"%1"}]})")
                .arg(created)
                .toUtf8();
        QFile file(m_library.filePath("library.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(manifest);
        file.close();
        PhotoLibrary::shared().setRoot(m_library.path());
    };
    writeLibrary(31);
    openChat();
    openMorePanel();
    settle(1);
    RVButton* offer = m_chat->recentPhotoOffer()->sendImageForecastBackground();
    ASSERT_TRUE(offer);
    EXPECT_DOUBLE_EQ(UIView::alpha(offer), 0.0);
    // Without a picture to offer it is not there at all: no focus, no tap, nothing to announce.
    EXPECT_FALSE(offer->isVisible());
    tap(m_chat->inputBar()->inputView()->moreBtn()); // closed again

    // Now the newest photo is 29 minutes old. An answer that comes after the panel closed
    // shows nothing.
    writeLibrary(29);
    // Opened and closed with no time between, so the panel is already shut when the answer arrives
    // during the settle that follows.
    m_chat->inputBar()->inputView()->moreBtn()->click();
    m_chat->inputBar()->inputView()->moreBtn()->click();
    settle(1);
    EXPECT_DOUBLE_EQ(UIView::alpha(offer), 0.0);
    EXPECT_FALSE(offer->isVisible());

    // Shown, hidden and shown again at once: two reads in flight, of which only the last counts.
    m_chat->inputBar()->inputView()->moreBtn()->click();
    // Starting from closed, the click above opens the panel, this one closes it and the helper
    // opens it again, which leaves it open for the wait.
    m_chat->inputBar()->inputView()->moreBtn()->click();
    openMorePanel();
    ASSERT_TRUE(advanceUntil([&] { return UIView::alpha(offer) == 1.0; }, 5));
    EXPECT_TRUE(offer->isVisible());
    EXPECT_FALSE(m_chat->recentPhotoOffer()->sendImageForecastImageView()->image().isNull());
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge. In a
    // view 375 wide, the offer must end at 365.
    EXPECT_EQ(offer->geometry().right() + 1, m_chat->view()->width() - 10);
    EXPECT_EQ(offer->geometry().bottom() + 1, m_chat->inputBar()->inputView()->geometry().bottom() + 1 - 57);
    shot("offer");

    tap(offer);
    settle(1);
    QTest::qWait(300); // any read still decoding lands now, and must not bring the offer back
    settle(1);
    // This preview is pushed on the messages stack, not presented over the chat like the picker.
    // That is why the end of the send is later seen by the chat being on top again.
    auto* preview = qobject_cast<RVPhotoPickerPreviewVC*>(messagesStack()->topViewController());
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isTopPhotoPreview());
    EXPECT_FALSE(preview->rightBarButton()->isVisible());
    EXPECT_TRUE(preview->bottomView()->doneBtn()->isEnabled());
    EXPECT_DOUBLE_EQ(UIView::alpha(offer), 0.0);
    // isVisible() would be false anyway while the chat's view is hidden behind the preview.
    // isVisibleTo() asks whether the offer would show once that view does.
    EXPECT_FALSE(offer->isVisibleTo(m_chat->view()));
    shot("offer-preview");
    EXPECT_EQ(UIAccessibilityAudit::report(delegate->window()), "");

    const qsizetype before = pictures().size();
    tap(preview->bottomView()->doneBtn());
    ASSERT_TRUE(advanceUntil([&] { return messagesStack()->topViewController() == m_chat; }, 10));
    const auto sent = pictures().mid(before);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first()->localIdentifier, "recent");
    // The width is that of the 640 by 480 picture saved at the start.
    EXPECT_EQ(sent.first()->width, 640);
    EXPECT_TRUE(QFile::exists(sent.first()->filepath()));
    ASSERT_TRUE(advanceUntil([&] { return sentPictures() == 1; }, 60));
    shot("offer-sent");
}

// Runs each test once per phone. A height of 812 gives the suffix X and any other gives Eight, so
// a further profile needs a suffix of its own: googletest does not accept duplicate names.
INSTANTIATE_TEST_SUITE_P(Devices, PhotoPreviewEndToEnd,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         [](const auto& info) { return info.param.screenHeight == 812 ? "X" : "Eight"; });
