// The chat window among other windows on a desktop, on both phones: a private X display with a
// window manager (openbox), a person's clicks and keys through the X server, another
// application's window beside the client's, and a recording notification service on a private
// session bus.
#include "DesktopStandInsFixture.h"
#include "ProfiledShellFixture.h"

#include "Clock.h"
#include "RVChatListDBHelper.h"
#include "RVChatListItem.h"
#include "RVDocumentManager.h"
#include "RVFilePickerController.h"
#include "RVFilePickerMenuView.h"
#include "RVMessageItem.h"
#include "RVMessageKind.h"
#include "SoftKeyboard.h"
#include "SoftKeyboardView.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UserAttention.h"
#include "WQAttributedTextView.h"
#include "WQMT_BaseChatController.h"
#include "WQMT_InputBarController.h"
#include "WQMessageInputView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

using namespace testing_support;

namespace {

const DesktopStandIns kStandIns(DesktopStandIns::Parts::DisplayAndNotificationBus);

class ShellDesktopWindow : public OnDesktopStandIns<ProfiledShellFixture> {
protected:
    void TearDown() override {
        if (m_other.state() != QProcess::NotRunning) {
            m_other.kill();
            m_other.waitForFinished(5000);
        }
        settle(1);
        OnDesktopStandIns::TearDown();
    }

    // The chat with customer service in the window, which has the focus; null where a step failed.
    WQMT_BaseChatController* openChatInFront() {
        launchOnMessagesTab(0.6);
        m_chat = openChatWith(kService);
        if (!m_chat) {
            return nullptr;
        }
        PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(window()->winId())});
        return advanceUntil([this] { return window()->isActiveWindow(); }) ? m_chat.data() : nullptr;
    }
    // Another application's window beside the client's, not over it; it takes the focus.
    bool openOtherWindow() {
        const QRect client = window()->frameGeometry();
        m_otherAt = QPoint(client.right() + 40, client.top() + 40);
        m_other.start(QStringLiteral("xmessage"),
                      {QStringLiteral("-geometry"),
                       QStringLiteral("300x200+%1+%2").arg(m_otherAt.x()).arg(m_otherAt.y()),
                       QStringLiteral("another application")});
        return m_other.waitForStarted(kPatienceMs) &&
               PrivateDesktop::xdotool({"search", "--sync", "--onlyvisible", "--class", "Xmessage"}) &&
               clickOtherWindow();
    }
    // A click on the other window's text (not on its button, which closes it).
    bool clickOtherWindow() {
        const QPoint at = m_otherAt + QPoint(150, 50);
        return PrivateDesktop::xdotool(
                   {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"}) &&
               advanceUntil([this] { return !window()->isActiveWindow(); });
    }
    WQAttributedTextView* box() const { return m_chat->inputBar()->inputView()->inputTextView(); }
    QRect boxInWindow() const { return {box()->mapTo(window(), QPoint(0, 0)), box()->size()}; }
    // Typed on the desktop's keyboard and sent with Return; whether the server got it.
    bool typeAndSend(const QString& text) {
        if (!PrivateDesktop::type(text) || !PrivateDesktop::xdotool({"key", "Return"})) {
            return false;
        }
        return advanceUntil([&] {
            const QJsonArray sends = requests(QStringLiteral("customer.visitor.msg.send"));
            return std::any_of(sends.begin(), sends.end(), [&](const QJsonValue& send) {
                return QJsonDocument(send.toObject()).toJson().contains(text.toUtf8());
            });
        });
    }
    // Every message id the client has reported read so far.
    QStringList readIds() {
        QStringList ids;
        for (const QJsonValue& request : requests("msg.member.msg.read")) {
            ids << request.toObject().value("params").toObject().value("msgid").toString().split(',');
        }
        return ids;
    }
    // The server's id of a message pushed to the user.
    QString push(const QString& text, qint64 from) {
        const QJsonValue id =
            harness.post("push", {{"uid", kUid}, {"from", from}, {"type", 0}, {"content", text}})
                .value("msgid");
        return id.isString() ? id.toString() : QString::number(id.toInteger());
    }

    QPointer<WQMT_BaseChatController> m_chat;
    QProcess m_other;
    QPoint m_otherAt;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Devices, ShellDesktopWindow,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

// Coming back from another window with one click on the message box: the window's activation
// moves nothing under the pointer, the click leaves the focus in the box, and what is typed
// there is sent, round after round.
TEST_P(ShellDesktopWindow, OneClickBackIntoTheMessageBoxTypesThereEveryRound) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    ASSERT_NE(openChatInFront(), nullptr);
    ASSERT_TRUE(PrivateDesktop::click(box()->viewport(), box()->viewport()->rect().center()));
    ASSERT_TRUE(advanceUntil([this] { return box()->hasFocus(); })) << "the first click";
    ASSERT_TRUE(typeAndSend(QStringLiteral("first")));
    advanceFor(1.0); // the keyboard's slide
    ASSERT_TRUE(openOtherWindow());

    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        if (round > 1) {
            ASSERT_TRUE(clickOtherWindow());
        }
        advanceFor(1.0); // what leaving the window starts
        const QRect before = boxInWindow();
        ASSERT_TRUE(PrivateDesktop::click(box()->viewport(), box()->viewport()->rect().center()));
        ASSERT_TRUE(advanceUntil([this] { return window()->isActiveWindow(); }));
        advanceFor(1.0); // what coming back starts
        EXPECT_EQ(boxInWindow(), before) << "the message box moved under the pointer";
        EXPECT_TRUE(box()->hasFocus())
            << "the click left the focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
        const QString text = QStringLiteral("round %1").arg(round);
        EXPECT_TRUE(typeAndSend(text)) << text.toStdString() << " was not sent";
        if (HasFailure()) {
            break;
        }
    }
    saveScreenshot(window(), QStringLiteral("desktop-click-back-%1").arg(device()));
}

// The desktop's file chooser opened from the chat (更多, 文件, the title's menu, iCloud) is typed
// into on the desktop's keyboard: the phone's keyboard is down, nothing covers its buttons, and
// the file picked and opened there is sent.
TEST_P(ShellDesktopWindow, TheFileChooserOpensWithThePhoneKeyboardDownAndSendsThePickedFile) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("report.pdf"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("%PDF-1.4 report");
    }
    const QString album = folder.filePath(QStringLiteral("相册"));
    ASSERT_TRUE(QDir().mkdir(album));
    ASSERT_NE(openChatInFront(), nullptr);
    QWidget* more = control(QAccessible::CheckBox, QStringLiteral("更多"));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(PrivateDesktop::click(more, more->rect().center()));
    settle(0.5);
    QWidget* files = control(QAccessible::Button, QStringLiteral("文件"));
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(PrivateDesktop::click(files, files->rect().center()));
    RVFilePickerController* picker = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        auto* stack = qobject_cast<UINavigationController*>(presented());
        picker = stack ? qobject_cast<RVFilePickerController*>(stack->topViewController()) : nullptr;
        return picker && picker->navTitleView()->isVisible();
    }));
    settle(0.5);
    ASSERT_TRUE(PrivateDesktop::click(picker->navTitleView(), picker->navTitleView()->rect().center()));
    ASSERT_TRUE(advanceUntil([&] { return picker->menuViewDisplayed(); }));
    settle(0.5);
    UITableViewCell* iCloud =
        picker->menuView()->listTableView()->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
    ASSERT_NE(iCloud, nullptr);
    ASSERT_TRUE(PrivateDesktop::click(iCloud, iCloud->rect().center()));

    QFileDialog* chooser = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        chooser = RVDocumentManager::shared().presentedChooser();
        return chooser && chooser->isVisible() && chooser->isActiveWindow();
    })) << "the chooser never had the focus";
    advanceFor(1.0); // a keyboard's slide
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "the phone keyboard is up";
    const SoftKeyboardView* panel = chooser->findChild<SoftKeyboardView*>();
    EXPECT_TRUE(!panel || !panel->isVisible()) << "the phone keyboard lies over the chooser";
    auto* buttons = chooser->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr) << "not the chooser drawn by the toolkit";
    QAbstractButton* open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->isVisible());
    // In the client's language, as the rest of the client.
    EXPECT_TRUE(open->text().contains(QStringLiteral("打开"))) << open->text().toStdString();
    EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().contains(QStringLiteral("取消")));

    // The file is picked in the list, then opened with 打开 (Open): the chooser's confirmation.
    chooser->setDirectory(folder.path());
    // The view the chooser shows: its list or its detail view.
    QAbstractItemView* list = nullptr;
    for (auto* view : chooser->findChildren<QAbstractItemView*>()) {
        if (view->isVisible() && (view->objectName() == "listView" || view->objectName() == "treeView")) {
            list = view;
        }
    }
    ASSERT_NE(list, nullptr);
    // The chooser's own model, under the one that states its sizes and dates in the client's language.
    auto* shown = qobject_cast<QAbstractProxyModel*>(list->model());
    ASSERT_NE(shown, nullptr);
    auto* model = qobject_cast<QFileSystemModel*>(shown->sourceModel());
    ASSERT_NE(model, nullptr);
    QRect row;
    ASSERT_TRUE(advanceUntil([&] {
        row = list->visualRect(shown->mapFromSource(model->index(file)));
        return row.isValid() && !row.isEmpty();
    })) << "the file is not listed";
    // Its cells in the client's language too: a folder's kind, every date.
    const auto cell = [&](const QString& path, int column) {
        const QModelIndex at = shown->mapFromSource(model->index(path));
        return shown->index(at.row(), column, at.parent()).data().toString();
    };
    EXPECT_EQ(cell(album, 2), QStringLiteral("文件夹"));
    for (const QString& path : {file, album}) {
        const QString date = cell(path, 3);
        EXPECT_EQ(date, QLocale().toString(QFileInfo(path).lastModified(), QLocale::ShortFormat));
        EXPECT_FALSE(date.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << date.toStdString();
    }
    ASSERT_TRUE(PrivateDesktop::click(list->viewport(), row.center()));
    ASSERT_TRUE(advanceUntil([&] { return open->isEnabled(); }))
        << list->objectName().toStdString() << " row " << row.x() << "," << row.y() << " selected "
        << chooser->selectedFiles().join(',').toStdString() << " focus "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "the phone keyboard came up in the chooser";
    saveScreenshot(chooser, QStringLiteral("desktop-file-chooser-%1").arg(device()));
    ASSERT_TRUE(PrivateDesktop::click(open, open->rect().center()));

    ASSERT_TRUE(advanceUntil([&] {
        return m_chat && !m_chat->messageArray().isEmpty() &&
               m_chat->messageArray().last()->msgType == RVMessageKind::File;
    })) << "the picked file was not sent";
    EXPECT_EQ(m_chat->messageArray().last()->filename, QStringLiteral("report.pdf"));
    EXPECT_TRUE(
        advanceUntil([&] { return !requests(QStringLiteral("customer.visitor.msg.send")).isEmpty(); }));
    EXPECT_FALSE(SoftKeyboard::shared().isVisible()) << "the chooser's closing brought the phone keyboard up";
    saveScreenshot(window(), QStringLiteral("desktop-file-sent-%1").arg(device()));
}

// By the keyboard, from the chat's 文件 (更多's panel open): the file picker, its title's menu and
// iCloud open the desktop's chooser. However it closes (Escape, 取消 or 打开 clicked), the focus
// comes back to 文件, where the person was, and the next Tab goes on from there.
TEST_P(ShellDesktopWindow, TheFocusComesBackWhereItWasWhenTheChooserCloses) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("notes");
    }
    ASSERT_NE(openChatInFront(), nullptr);
    QWidget* more = control(QAccessible::CheckBox, QStringLiteral("更多"));
    ASSERT_NE(more, nullptr);
    UIKeyboardNavigation::shared().focus({more, -1});
    ASSERT_TRUE(PrivateDesktop::xdotool({"key", "Return"}));
    QWidget* files = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        files = control(QAccessible::Button, QStringLiteral("文件"));
        return files && files->isVisible();
    }));
    settle(0.5);
    UIKeyboardNavigation::shared().focus({files, -1});
    const auto focusedLabel = [] {
        return UIAccessibilityAudit::label(
                   UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()))
            .toStdString();
    };
    const std::string fileButton = "Button '文件'";

    const struct {
        const char* closing;
        std::function<bool(QFileDialog*)> close;
    } closings[] = {
        {"Escape",
         [](QFileDialog*) {
             return PrivateDesktop::xdotool({"key", "Escape"});
         }},
        {"取消 clicked",
         [](QFileDialog* chooser) {
             QAbstractButton* cancel =
                 chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
             return PrivateDesktop::click(cancel, cancel->rect().center());
         }},
        {"打开 clicked",
         [&](QFileDialog* chooser) {
             // The file's path typed as its name.
             auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             if (!name) {
                 return false;
             }
             name->setText(file);
             QAbstractButton* open = chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
             return advanceUntil([&] { return open->isEnabled(); }) &&
                    PrivateDesktop::click(open, open->rect().center());
         }},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.closing);
        ASSERT_EQ(focusedLabel(), fileButton);
        // 文件, then the picker's title, its menu's iCloud, each by Return.
        ASSERT_TRUE(PrivateDesktop::xdotool({"key", "Return"}));
        RVFilePickerController* picker = nullptr;
        ASSERT_TRUE(advanceUntil([&] {
            auto* stack = qobject_cast<UINavigationController*>(presented());
            picker = stack ? qobject_cast<RVFilePickerController*>(stack->topViewController()) : nullptr;
            return picker && picker->navTitleView()->isVisible() && !stack->isBeingPresented();
        }));
        settle(0.5);
        UIKeyboardNavigation::shared().focus({picker->navTitleView(), -1});
        ASSERT_TRUE(PrivateDesktop::xdotool({"key", "Return"}));
        ASSERT_TRUE(advanceUntil([&] { return picker->menuViewDisplayed(); }));
        settle(0.5);
        UITableViewCell* iCloud =
            picker->menuView()->listTableView()->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
        ASSERT_NE(iCloud, nullptr);
        UIKeyboardNavigation::shared().focus({iCloud, -1});
        ASSERT_TRUE(PrivateDesktop::xdotool({"key", "Return"}));
        QFileDialog* chooser = nullptr;
        ASSERT_TRUE(advanceUntil([&] {
            chooser = RVDocumentManager::shared().presentedChooser();
            return chooser && chooser->isVisible() && chooser->isActiveWindow();
        })) << "the chooser never had the focus";
        settle(0.5);

        ASSERT_TRUE(closing.close(chooser));
        ASSERT_TRUE(advanceUntil([&] { return !RVDocumentManager::shared().presentedChooser(); }));
        ASSERT_TRUE(advanceUntil([&] { return window()->isActiveWindow(); }));
        EXPECT_TRUE(advanceUntil([&] { return focusedLabel() == fileButton; }))
            << "the focus is on " << focusedLabel();
        settle(1.0);
        EXPECT_EQ(focusedLabel(), fileButton) << "the focus did not stay";
    }
    EXPECT_TRUE(advanceUntil([&] {
        return m_chat && !m_chat->messageArray().isEmpty() &&
               m_chat->messageArray().last()->filename == QStringLiteral("notes.txt");
    })) << "the file opened was not sent";
    // On from where the person is.
    ASSERT_TRUE(PrivateDesktop::xdotool({"key", "Tab"}));
    EXPECT_TRUE(advanceUntil([&] { return focusedLabel() != fileButton && !focusedLabel().empty(); }));
    saveScreenshot(window(), QStringLiteral("desktop-chooser-closed-%1").arg(device()));
}

// The window shows the chat beside another application's window, which has the focus: the
// chat's messages are in view, not notified and read, by one rule; another conversation's are
// notified and stay unread.
TEST_P(ShellDesktopWindow, TheChatInViewInAVisibleUnfocusedWindowIsNotNotifiedAndRead) {
    constexpr qint64 kOther = 10003;
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    ASSERT_NE(openChatInFront(), nullptr);
    settle(2.0);
    ASSERT_TRUE(openOtherWindow());
    ASSERT_TRUE(advanceUntil([] { return !UserAttention::shared().windowSeen(); })) << "the focus left";
    EXPECT_TRUE(UserAttention::windowOnScreen(window()->windowHandle())) << "the window is beside the other";

    const QString inView = QStringLiteral("看得见的消息");
    const QString inViewId = push(inView, kService);
    ASSERT_TRUE(advanceUntil([&] {
        return std::any_of(m_chat->messageArray().begin(), m_chat->messageArray().end(),
                           [&](const auto& row) { return row->content == inView; });
    })) << "the message never reached the open chat";
    const QString elsewhere = QStringLiteral("另一个人的消息");
    push(elsewhere, kOther);
    ASSERT_TRUE(advanceUntil([] { return !bus().calls().isEmpty(); })) << "the other chat's was not notified";
    advanceFor(1.0);
    ASSERT_EQ(bus().calls().size(), 1);
    EXPECT_EQ(bus().calls().first().body, elsewhere);
    EXPECT_TRUE(advanceUntil([&] { return readIds().contains(inViewId); })) << "what was in view is not read";
    saveScreenshot(window(), QStringLiteral("desktop-chat-in-view-%1").arg(device()));

    // Back on the list, still without the focus: no count for what was in view.
    m_chat->navigationController()->popToRootViewController(false);
    advanceFor(2.0);
    const auto row = RVChatListDBHelper::selectChatListItemWithContactId(kService);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->unReadCount, 0);
    const auto other = RVChatListDBHelper::selectChatListItemWithContactId(kOther);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->unReadCount, 1) << "the other conversation's message was never in view";
}
