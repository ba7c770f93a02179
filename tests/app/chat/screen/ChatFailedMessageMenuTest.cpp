// What the long-press menu of a message that did not go offers, and that each item does it: a
// failed file is sent again, or taken away with the copy made for it.
#include "ChatScreenTestFixture.h"

#include "../core/SendTestDoubles.h"

#include "ChatConversation.h"
#include "RVFileManagerHelper.h"
#include "RVMenuCtlView.h"
#include "RVMessageKind.h"
#include "WQBaseMessageCell.h"
#include "WQLinkSendMessageTransport.h"
#include "WQSendMessageManager.h"
#include "WQStretchableImageView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

using namespace chat_screen_test;

namespace {

// Makes the parent folders first, as opening a file for writing does not create them. A failed
// assertion in here leaves this helper only, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the chat screen over a scripted transport, so the test decides when an upload ends and when
// a send succeeds.
class FailedFileMenuTest : public ChatScreenTest {
protected:
    void SetUp() override {
        ChatScreenTest::SetUp();
        WQSendMessageManager::shared().setTransport(transport);
    }
    void TearDown() override {
        // Waiting messages are dropped while the scripted transport is still in place; the other
        // way round they could go out over the real one. The manager is shared, so the real
        // transport has to be put back for later tests.
        WQSendMessageManager::shared().deleteAllSendMessage();
        WQSendMessageManager::shared().setTransport(std::make_shared<WQLinkSendMessageTransport>());
        ChatScreenTest::TearDown();
    }
    // A picked document whose send failed: its copy in the user's file folder, the document
    // itself in the person's folder.
    Message failedDocument(int n, const QString& copyName) {
        const QString source = home.path() + "/Documents/报告.pdf";
        writeFile(source, QByteArray(2000, 'p'));
        const QString copy = RVFileManagerHelper::fileDirectoryPathOfCurrentUser() + "/" + copyName;
        // QFile::copy does not overwrite, so each message needs its own copy name. Both messages
        // share the one source document.
        QFile::copy(source, copy);
        Message m = store(kPeer, n, true, stored(RVMessageStatus::Failed), 0, stored(RVMessageKind::File));
        m->filename = QStringLiteral("报告.pdf");
        m->setFilepath(copy);
        m->filesize = 2000;
        // The person's own document, as opposed to filepath, which is the copy. Deleting the
        // message may take the copy but not this.
        m->localIdentifier = source;
        // The row was stored before the file fields were filled in, so it is replaced; the screen
        // opened later would otherwise load a message without its name and path.
        RVMessageDBHelper::deleteMessageWithGuid(m->guid);
        RVMessageDBHelper::insertMessage(*m);
        return m;
    }
    // Long-presses the message's bubble; the titles of the menu's items.
    QStringList pressAndRead(const Message& message) {
        // Looked up by guid for each press, because row numbers shift when messages come or go.
        const int row = screen->conversation()->indexOfGuid(message->guid);
        screen->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                           UITableViewScrollPosition::Bottom, false);
        settle(0.3);
        auto* cell = qobject_cast<WQBaseMessageCell*>(
            screen->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
        // No cell gives an empty list, which fails the caller's comparison instead of crashing the
        // test.
        if (!cell) {
            return {};
        }
        // Set before the gesture, which is called directly with the bubble's frame, so no real
        // press has to be timed.
        screen->setMenuControllerSelectedIndexPath(IndexPath::forRow(row, 0));
        screen->cellGestureLongPressCell(cell, QRectF(cell->messageBackgroudView()->geometry()));
        settle(0.3);
        QStringList titles;
        if (RVMenuCtlView* menu = screen->menuCtlView()) {
            for (RVMenuCtlItemBtn* item : menu->itemButtons()) {
                titles << item->nameLabel()->text();
            }
        }
        return titles;
    }
    void choose(const QString& title) {
        RVMenuCtlView* menu = screen->menuCtlView();
        ASSERT_NE(menu, nullptr);
        for (RVMenuCtlItemBtn* item : menu->itemButtons()) {
            if (item->nameLabel()->text() == title) {
                QTest::mouseClick(item->button(), Qt::LeftButton);
                settle(0.3);
                // Leaves at once, since the click may have closed the menu and the loop must not
                // go on over its buttons.
                return;
            }
        }
        FAIL() << "no item " << title.toStdString();
    }

    // Shared with the manager, so the test can still read the uploads and drive the replies after
    // handing it over.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
};

} // namespace

TEST_F(FailedFileMenuTest, AFailedFileOffersResendAndDeleteAndEachDoesIt) {
    storeSent(3);
    // Both failed files are stored before the screen opens, so it loads them like messages left
    // from an earlier visit.
    const Message resent = failedDocument(4, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.pdf");
    const Message deleted = failedDocument(5, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.pdf");
    open(peer);

    // Nothing of it is on the server: no recall, but what a failed file can do.
    EXPECT_EQ(pressAndRead(resent), (QStringList{"重新发送", "删除"}));
    choose("重新发送");
    // The upload starts some time after the click, and there is nothing to finish until it has
    // been recorded.
    ASSERT_TRUE(settleUntil([&] { return !transport->uploads.empty(); }));
    EXPECT_EQ(transport->uploads[0].path, resent->filepath());
    // A file goes in two steps: the upload ends with an address, and then the message itself is
    // sent and acknowledged.
    transport->finishUpload(100, {"http://files.test/report.pdf"});
    transport->succeed(7100);
    ASSERT_TRUE(
        settleUntil([&] { return RVMessageDBHelper::selectMessageWithGuid(resent->guid)->status == 0; }));
    const int sentRow = screen->conversation()->indexOfGuid(resent->guid);
    // The stored row is already at 0; the message the screen holds has to follow, or the bubble
    // would still look failed.
    EXPECT_EQ(screen->messageArray().at(sentRow)->status, 0u);

    const QString copy = deleted->filepath();
    ASSERT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(pressAndRead(deleted), (QStringList{"重新发送", "删除"}));
    choose("删除");
    EXPECT_EQ(screen->conversation()->indexOfGuid(deleted->guid), -1);
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(deleted->guid), nullptr);
    // Waited for, because the copy may still be on disk when the menu action returns.
    EXPECT_TRUE(testing_support::waitFor([&] { return !QFileInfo::exists(copy); })) << "the copy stays";
    EXPECT_TRUE(QFileInfo::exists(deleted->localIdentifier)) << "the person's own document went";
    // The one message sent is the file that was sent again, so the deleted one added nothing.
    EXPECT_TRUE(transport->sent.size() == 1u) << "the deleted file was sent";
}
