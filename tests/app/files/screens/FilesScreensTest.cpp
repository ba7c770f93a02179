// The files screens as a person uses them: the file picker's ticks, limit, send button and
// source menu; the document import's copy; the received-file screen's middle
// by kind and its safe paths; the preview of a GB 18030 text that stays as it was, and of a
// PDF's forty pages scrolled to the last; and the
// location map's route sheet with the URL each map app gets.
#include "AttributedLabel.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "DocumentPickerViewController.h"
#include "DocumentProviders.h"
#include "FilePreviewView.h"
#include "MapView.h"
#include "PdfPagesView.h"
#include "ProgressHUD.h"
#include "QuickLookPreviewController.h"
#include "RVDatabaseManager.h"
#include "RVDocumentManager.h"
#include "RVFileInfoView.h"
#include "RVFileManagerHelper.h"
#include "RVFilePickerController.h"
#include "RVFilePickerMenuView.h"
#include "RVFileToolBarView.h"
#include "RVGradientButton.h"
#include "RVMapNavigateController.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNavigationController.h"
#include "RVNotSupportGuideView.h"
#include "RVPlaceholderView.h"
#include "RVSignedInUser.h"
#include "StringHash.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "WQReceivedFilesVC.h"
#include "WQScanFileVC.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;

namespace {

// The user whose database is opened and who counts as signed in. Some tests spell this number out
// in a download path, so the two must stay in step.
constexpr int kUid = 10001;

// Builds a file message in memory. Tests either insert it for the picker to find or hand it
// straight to a screen. The chat and the sender share one id, so the file comes from the other
// side of the chat.
std::shared_ptr<RVMessageItem> fileMessage(const QString& name, qint64 size, qint64 time, int n) {
    auto message = std::make_shared<RVMessageItem>();
    // Padded to 32 characters with a letter, so different numbers give different guids: 1 becomes
    // "1aaa…" and 10 becomes "10aa…".
    message->guid = QString::number(n).repeated(1).leftJustified(32, QLatin1Char('a'));
    message->msgid = 1000 + n;
    message->chatId = 90001;
    message->fromId = 90001;
    message->msgType = 6;
    message->filename = name;
    message->filesize = size;
    message->msgTime = time;
    // A loopback address, so a download begun by a screen goes to no outside host. The name is
    // part of the URL, which gives each file its own.
    message->fileurl = QStringLiteral("http://127.0.0.1:1/files/%1").arg(name);
    return message;
}

// Signs a user in over a temporary home and virtual time. Tests show a screen through showRoot()
// when it is to be presented, or through push() when it belongs on a navigation stack, and use
// settle() to let transitions finish.
class FilesScreens : public ::testing::Test {
protected:
    void SetUp() override {
        UIAccessibility::install();
        // Both calls are needed: the first opens the user's tables, and the second sets the user
        // for whom the file helpers work out folders.
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        RVSignedInUser::setUid(kUid);
    }
    // The window is closed while the database and the signed-in user are still there, since its
    // screens may use both. The device profile is global, so it is put back for the next test, as
    // SetUp does not set it.
    void TearDown() override {
        window.reset();
        processEvents();
        RVDatabaseManager::closeUserTableDatabase();
        RVSignedInUser::setUid(0);
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    // Runs what is queued, moves the virtual clock, then runs what became due. Without the last
    // step a finished animation's follow-up work would still be waiting.
    void settle(double seconds = 1.0) {
        processEvents();
        Clock::advance(seconds);
        processEvents();
    }
    // Gives tests a plain controller to present from. The new window replaces the one held before,
    // so pointers to screens from an earlier call must not be used afterwards.
    UIViewController* showRoot() {
        window = std::make_unique<UIWindow>();
        auto* root = new UIViewController();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        processEvents();
        return root;
    }
    // The screen pushed on a navigation controller in the window, as the chat screen pushes it.
    void push(UIViewController* screen) {
        // Each push builds a fresh window and drops the previous one. Loops can therefore push one
        // screen per case, as long as each screen is checked before the next push.
        window = std::make_unique<UIWindow>();
        auto* root = new UIViewController();
        auto* navigation = new RVNavigationController(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        QApplication::setActiveWindow(window.get()); // the app's window, which has the keys
        navigation->pushViewController(screen, false);
        settle();
    }
    void expectAccessible(QWidget* root) {
        // The report is printed on failure, so the log names the problems instead of just saying
        // that there were some.
        EXPECT_TRUE(UIAccessibilityAudit::problems(root).isEmpty())
            << qPrintable(UIAccessibilityAudit::report(root));
    }

    VirtualTimeScope time;
    TempHome home;
    std::unique_ptr<UIWindow> window;
};

} // namespace

TEST_F(FilesScreens, ThePickerSendsTicksInTickOrderWithTheButtonFollowingTheCount) {
    for (int i = 0; i < 12; ++i) {
        // The times rise with i and the picker lists the oldest first, so row n holds 文件n.pdf. The
        // names checked after sending rely on this.
        ASSERT_TRUE(RVMessageDBHelper::insertMessage(
            *fileMessage(QStringLiteral("文件%1.pdf").arg(i), 1024 * (i + 1), 1'765'000'000 + i, i)));
    }
    UIViewController* root = showRoot();
    auto* picker = new RVFilePickerController();
    QList<std::shared_ptr<RVMessageItem>> sent;
    int sends = 0;
    // The block keeps the files and counts its calls, so the test can check both the order sent
    // and that one press sends once.
    picker->setSendFileClickBlock([&](const QList<std::shared_ptr<RVMessageItem>>& files) {
        sent = files;
        ++sends;
    });
    root->presentViewController(new RVNavigationController(picker), false);
    settle();
    ASSERT_EQ(picker->dataList().size(), 12u);
    // With nothing ticked the button is disabled and at its narrowest. It grows to 65 for a
    // one-digit count and to 72 for two digits, so the title always fits beside the number.
    EXPECT_EQ(picker->sendBtn()->width(), 49);
    EXPECT_FALSE(picker->sendBtn()->isEnabled());

    // A, B, A off and on again: B then A.
    picker->selectRow(0);
    picker->selectRow(1);
    picker->selectRow(0);
    picker->selectRow(0);
    // The selection goes from A to A, B, then to B, and ends as B, A. Ticking again appends at the
    // end and does not bring back the old place.
    EXPECT_EQ(picker->selectedList().at(0), picker->dataList().at(1));
    EXPECT_EQ(picker->selectedList().at(1), picker->dataList().at(0));
    EXPECT_EQ(picker->sendBtn()->title(), "发送(2)");
    EXPECT_EQ(picker->sendBtn()->width(), 65);
    // Eight more rows on top of the two already ticked make ten, the first count with two digits.
    for (int row = 2; row < 10; ++row) {
        picker->selectRow(row);
    }
    EXPECT_EQ(picker->sendBtn()->title(), "发送(10)");
    EXPECT_EQ(picker->sendBtn()->width(), 72);
    saveScreenshot(window.get(), "files-picker-x");
    expectAccessible(window.get());

    picker->navRightClick();
    settle();
    EXPECT_EQ(sends, 1);
    ASSERT_EQ(sent.size(), 10);
    EXPECT_EQ(sent.at(0)->filename, "文件1.pdf");
    EXPECT_EQ(sent.at(1)->filename, "文件0.pdf");
    // Sending also closes the picker, so nothing is left presented on the root.
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(FilesScreens, TheHundredthTickIsRefusedAndLeavesTheRowUnticked) {
    for (int i = 0; i < 100; ++i) {
        // A hundred files, one more than can be ticked. They share one time, so the test must not
        // rely on which file stands in which row.
        ASSERT_TRUE(RVMessageDBHelper::insertMessage(
            *fileMessage(QStringLiteral("f%1.txt").arg(i), 10, 1'765'000'000, i)));
    }
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    UIViewController* root = showRoot();
    auto* picker = new RVFilePickerController();
    root->presentViewController(new RVNavigationController(picker), false);
    settle();
    // Rows 0 to 98 make 99 ticks, which fills the limit. The next tick, on row 99, is the
    // hundredth.
    for (int row = 0; row < 99; ++row) {
        picker->selectRow(row);
    }
    picker->selectRow(99);
    EXPECT_EQ(picker->selectedList().size(), 99u);
    // The tick is also kept as a flag on the message itself. A refusal has to leave that flag
    // alone too, or the row would look ticked while missing from the selection.
    EXPECT_FALSE(picker->dataList().at(99)->isSelectedWhenEditing);
    picker->selectRow(5); // unticking still works
    // Unticking at the limit must be let through, since it is the way back under it: 99 - 1 = 98,
    // and the button follows.
    EXPECT_EQ(picker->selectedList().size(), 98u);
    EXPECT_EQ(picker->sendBtn()->title(), "发送(98)");
    saveScreenshot(window.get(), "files-picker-8");
}

TEST_F(FilesScreens, AnEmptyStoreShowsThePlaceholderAndICloudClosesThePickerFirst) {
    UIViewController* root = showRoot();
    auto* picker = new RVFilePickerController();
    bool iCloud = false;
    bool closedFirst = false;
    // Whether the picker has gone is recorded inside the block, at the moment of the call. Checked
    // after settle(), it would be true whichever came first.
    picker->setSelectICloudFileBlock([&] {
        iCloud = true;
        closedFirst = root->presentedViewController() == nullptr;
    });
    int sends = 0;
    picker->setSendFileClickBlock([&](const auto&) { ++sends; });
    root->presentViewController(new RVNavigationController(picker), false);
    settle();
    auto placeholders = picker->view()->findChildren<RVPlaceholderView*>();
    ASSERT_FALSE(placeholders.isEmpty());
    EXPECT_EQ(placeholders.first()->titleLabel()->text(), RVFilePickerController::kEmptyText);

    // A tap on the title opens the source menu and turns the arrow by half a circle. The first
    // entry is the source already showing, so tapping it leaves the menu open.
    picker->navTitleClick();
    settle();
    ASSERT_NE(picker->menuView(), nullptr);
    EXPECT_TRUE(picker->menuView()->isVisible());
    EXPECT_EQ(picker->indicatorRotation(), 180);
    saveScreenshot(window.get(), "files-picker-menu-x");
    expectAccessible(window.get());
    picker->clickMenuWithIndex(0); // the source on show: nothing changes
    EXPECT_TRUE(picker->menuView()->isVisible());
    picker->clickMenuWithIndex(1);
    settle();
    EXPECT_TRUE(iCloud);
    EXPECT_TRUE(closedFirst);
    // Choosing the other source closes the picker without sending, so the send block must not have
    // run.
    EXPECT_EQ(sends, 0);
}

// Gives the file's inode number, or 0 when it cannot be looked up. Two paths that both fail would
// compare equal, so a caller must first make sure that it has a real path.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The imports' looks at the person's files end on a worker; their answers then come here.
bool importsEnded() {
    // Waits for the number of running imports to fall to zero and not for a callback, since a
    // document that is dropped gives no callback to wait for.
    return waitFor([] { return RVDocumentManager::shared().importsUnderWay() == 0; });
}

TEST_F(FilesScreens, AnImportedDocumentBecomesAHashedCopyAndUnreadableOnesAreDropped) {
    struct Case {
        const char* name;
        const char* extension;
    };
    // The extension is the part after the last dot, so report.final.pdf gives .pdf. A name without
    // a dot is used whole, so README ends up as .README.
    for (const Case& c : {Case{"report.final.pdf", ".pdf"}, Case{"README", ".README"}}) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString source = home.path() + "/Files/iCloud/" + name;
        writeFile(source, "%PDF-1.4 contents");
        QString path;
        QString reported;
        qint64 size = -1;
        // The block is set anew in each pass because it writes to variables local to that pass.
        RVDocumentManager::shared().pickerICloundFile(
            [&](const QString& copy, const QString& filename, qint64 bytes, const QString&) {
                path = copy;
                reported = filename;
                size = bytes;
            },
            nullptr);
        // Hands the file in directly, as if it had been chosen, so the import is tested without
        // any dialog.
        RVDocumentManager::shared().handlePickedDocuments({QUrl::fromLocalFile(source)});
        ASSERT_TRUE(importsEnded());
        // The name is hashed together with the time of import. This test does not advance the
        // virtual clock, so the same time can be read again here to work out the expected path.
        const QString stem = Hash(name + "_" + RVDocumentManager::timeText(Clock::nowSeconds()));
        EXPECT_EQ(RVDocumentManager::timeText(1'700'000'000.0), "1700000000");
        EXPECT_EQ(path, RVFileManagerHelper::fileDirectoryPathOfCurrentUser() + "/" + stem + c.extension);
        EXPECT_EQ(reported, name);
        // The contents are 17 bytes long: 8 for the marker, 1 for the space and 8 for the word.
        EXPECT_EQ(size, 17);
        EXPECT_EQ(readFile(path), "%PDF-1.4 contents");
    }
    // Replaces the block from the loop, whose captured variables are gone by now. One counter then
    // serves the three documents that must be dropped.
    int calls = 0;
    RVDocumentManager::shared().pickerICloundFile(
        [&](const QString&, const QString&, qint64, const QString&) { ++calls; }, nullptr);
    RVDocumentManager::shared().handlePickedDocuments(
        {QUrl::fromLocalFile(home.path() + "/Files/iCloud/gone.pdf")});
    QDir().mkpath(home.path() + "/Files/iCloud/Package.key"); // a folder is not a document of bytes
    RVDocumentManager::shared().handlePickedDocuments(
        {QUrl::fromLocalFile(home.path() + "/Files/iCloud/Package.key")});
    ASSERT_TRUE(importsEnded());
    EXPECT_EQ(calls, 0);

    // A copy that cannot be written (a folder is in the way) is never handed on.
    const QString blocked = home.path() + "/Files/iCloud/blocked.pdf";
    writeFile(blocked, "pdf");
    // Puts a folder at the very path the copy would take. The path depends on the time, and the
    // clock stands still between this line and the import.
    QDir().mkpath(RVDocumentManager::importedCopyPath("blocked.pdf", Clock::nowSeconds()));
    RVDocumentManager::shared().handlePickedDocuments({QUrl::fromLocalFile(blocked)});
    ASSERT_TRUE(importsEnded());
    EXPECT_EQ(calls, 0);
}

// A picked document is the person's own file, linked into the user's folder: its bytes are
// neither read whole nor copied, however large it is, and one larger than the file host keeps
// is refused, with the reason, before any upload.
TEST_F(FilesScreens, APickedDocumentIsLinkedNotCopiedAndOneTooLargeIsRefusedBeforeItsUpload) {
    UIViewController* root = showRoot();
    const QString folder = home.path() + "/Files/Documents";
    QDir().mkpath(folder);
    QString path;
    qint64 size = -1;
    // This block stays in place for both imports below, so path and size show what each of them
    // reported.
    RVDocumentManager::shared().pickerICloundFile(
        [&](const QString& linked, const QString&, qint64 bytes, const QString&) {
            path = linked;
            size = bytes;
        },
        root);
    // Sparse: large on paper, nothing on disk.
    constexpr qint64 kLarge = 256LL * 1024 * 1024;
    const QString large = folder + "/录像.mov";
    {
        // The inner scope closes the file, so its full length is set on disk before the import
        // looks at it.
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kLarge));
    }
    RVDocumentManager::shared().handlePickedDocuments({QUrl::fromLocalFile(large)});
    ASSERT_TRUE(importsEnded());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(size, kLarge);
    EXPECT_TRUE(path.startsWith(RVFileManagerHelper::fileDirectoryPathOfCurrentUser() + "/"))
        << path.toStdString();
    // The same file, not a second one: a hard link (the test's folders are on one file system).
    EXPECT_EQ(inodeOf(path), inodeOf(large));

    // Cleared so that a refusal can be seen: if the second import were handed on, the block would
    // fill it again.
    path.clear();
    const QString tooLarge = folder + "/备份.img";
    {
        QFile file(tooLarge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        ASSERT_TRUE(file.resize(RVDocumentManager::kMaxFileBytes + 1));
    }
    RVDocumentManager::shared().handlePickedDocuments({QUrl::fromLocalFile(tooLarge)});
    ASSERT_TRUE(importsEnded());
    EXPECT_TRUE(path.isEmpty());
    // The message appears over the view of the controller that was given to the import. Its text
    // is joined from both labels, so the test does not depend on which of them carries the reason.
    const ProgressHUD* hud = ProgressHUD::HUDForView(root->view());
    ASSERT_NE(hud, nullptr);
    const QString said = hud->label()->text() + hud->detailsLabel()->text();
    EXPECT_TRUE(said.contains(RVDocumentManager::kTooLargeText)) << said.toStdString();
}

// The document import opens the desktop's file chooser on the person's own documents (named by
// their user-dirs.dirs), not a folder inside the client's home; the file chosen there is sent.
TEST_F(FilesScreens, TheDocumentImportOpensTheDesktopsChooserOnThePersonsDocuments) {
    QTemporaryDir person;
    const QByteArray savedHome = qgetenv("HOME");
    // Kept so it can be put back. A null value means that the variable was not set at all, which
    // is different from being set to an empty string.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(person.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(person.path() + "/.config"));
    QDir().mkpath(person.path() + "/.config");
    // The documents folder is given relative to $HOME, so HOME and XDG_CONFIG_HOME must both point
    // into the temporary folder before the chooser opens.
    writeFile(person.path() + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    const QString documents = person.path() + "/文档";
    writeFile(documents + "/合同.pdf", "%PDF-1.4 合同");

    UIViewController* root = showRoot();
    QString path;
    QString name;
    RVDocumentManager::shared().pickerICloundFile(
        [&](const QString& linked, const QString& filename, qint64, const QString&) {
            path = linked;
            name = filename;
        },
        root);
    // The chooser must be there as soon as the call returns, without waiting for events.
    QFileDialog* chooser = RVDocumentManager::shared().presentedChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_FALSE(chooser->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFile);
    // Both sides are resolved to canonical paths, because a temporary folder may be reached
    // through a symbolic link and the plain strings would then differ.
    EXPECT_EQ(QFileInfo(chooser->directory().absolutePath()).canonicalFilePath(),
              QFileInfo(documents).canonicalFilePath());
    EXPECT_FALSE(chooser->accessibleName().isEmpty());
    saveScreenshot(chooser, "files-document-chooser");

    chooser->selectFile(documents + "/合同.pdf");
    // Called through the base class, since accept() is protected in QFileDialog. Being virtual, it
    // still runs the file dialog's own version.
    static_cast<QDialog*>(chooser)->accept(); // its Open button
    ASSERT_TRUE(waitFor([&] { return !path.isEmpty(); }));
    EXPECT_EQ(name, "合同.pdf");
    EXPECT_EQ(readFile(path), "%PDF-1.4 合同");

    // The screens go before the environment is restored and before the temporary home is removed
    // at the end of the test.
    window.reset();
    qputenv("HOME", savedHome);
    // A variable that was not set is removed again rather than set to empty, so later tests see
    // the environment as it was.
    savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST_F(FilesScreens, TheDocumentPickerBrowsesTheProvidersAndHandsBackTheTappedFile) {
    DocumentProviders::setRoot({});
    writeFile(DocumentProviders::iCloudFolder() + "/合同.docx", "word");
    // Records what the picker reports, so the test can tell a pick from a cancel.
    struct Delegate : DocumentPickerDelegate {
        QList<QUrl> urls;
        bool cancelled = false;
        void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController*,
                                                  const QList<QUrl>& picked) override {
            urls = picked;
        }
        void documentPickerWasCancelled(DocumentPickerViewController*) override { cancelled = true; }
    } delegate;
    UIViewController* root = showRoot();
    auto* picker = new DocumentPickerViewController({"public.content"}, DocumentPickerMode::Open);
    picker->setDelegate(&delegate);
    root->presentViewController(picker, false);
    settle();
    // At the top the picker lists the providers. Files appear once a provider's folder is opened.
    EXPECT_EQ(picker->entries(), QStringList({"iCloud"}));
    picker->openFolder(DocumentProviders::iCloudFolder());
    EXPECT_EQ(picker->entries(), QStringList({"合同.docx"}));
    saveScreenshot(window.get(), "files-document-picker-x");
    expectAccessible(window.get());
    // Two URLs are offered, one from the open folder and one from elsewhere. The delegate must
    // receive just the first, and a pick must not be reported as a cancel as well.
    picker->pickDocuments({QUrl::fromLocalFile(DocumentProviders::iCloudFolder() + "/合同.docx"),
                           QUrl::fromLocalFile("/other")});
    settle();
    EXPECT_EQ(delegate.urls,
              QList<QUrl>({QUrl::fromLocalFile(DocumentProviders::iCloudFolder() + "/合同.docx")}));
    EXPECT_FALSE(delegate.cancelled);
}

TEST_F(FilesScreens, TheDocumentPickerKeepsItsBarBelowTheStatusBar) {
    DocumentProviders::setRoot({});
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        SCOPED_TRACE(profile.name.toStdString());
        DeviceProfile::setCurrent(profile);
        UIViewController* root = showRoot();
        auto* picker = new DocumentPickerViewController({"public.content"}, DocumentPickerMode::Open);
        root->presentViewController(picker, false);
        settle();
        // The button sits inside nested views, so its position is mapped to the window before it
        // is compared with the height of the status bar.
        const QRect cancel(picker->cancelButton()->mapTo(window.get(), QPoint(0, 0)),
                           picker->cancelButton()->size());
        EXPECT_GE(cancel.top(), profile.statusBarHeight);
        // The table must start below the button. QRect::bottom() is the last row of pixels inside
        // the rectangle, so a top and a height of 44 each give 87 and not 88.
        EXPECT_GE(picker->tableView()->mapTo(window.get(), QPoint(0, 0)).y(), cancel.bottom());
        saveScreenshot(window.get(), "files-document-picker-top-" + profile.name);
        // Closed before the profile changes, so no window laid out for one device lives on under
        // the other.
        window.reset();
        processEvents();
    }
}

TEST_F(FilesScreens, TheReceivedFileScreenPicksItsMiddleByTheExtension) {
    struct Case {
        const char* name;
        bool previewable;
        bool guide;
    };
    // Each name leads to one of three middles. report.PDF shows that a capital extension is still
    // previewable, while the archive guide goes by exact case: data.zip gets it and data.ZIP does
    // not.
    for (const Case& c :
         {Case{"report.PDF", true, false}, Case{"a.oc", true, false}, Case{"data.zip", false, true},
          Case{"data.ZIP", false, false}, Case{"setup.exe", false, false}, Case{"README", false, false}}) {
        SCOPED_TRACE(c.name);
        auto* screen = new WQReceivedFilesVC();
        screen->setItem(fileMessage(QString::fromUtf8(c.name), 2048, 1'765'000'000, 1));
        push(screen);
        EXPECT_EQ(WQReceivedFilesVC::isPreviewable(QString::fromUtf8(c.name)), c.previewable);
        EXPECT_EQ(screen->guideView() != nullptr, c.guide);
        EXPECT_EQ(screen->reviewBtn()->isVisible(), c.previewable);
        // The label is the fallback when there is neither a preview button nor a guide, so one and
        // only one of the three is there in each case.
        EXPECT_EQ(screen->indicatorLabel()->isVisible(), !c.previewable && !c.guide);
        // None of these files was stored beforehand, so the bar starts at the not-downloaded state
        // even for kinds that can be previewed.
        EXPECT_EQ(screen->toolView()->barStatus(), RVFileToolBarView::kNotDownloaded);
        if (c.guide) {
            saveScreenshot(window.get(), "files-received-archive-x");
        }
        expectAccessible(window.get());
    }
}

TEST_F(FilesScreens, AFileDownloadedEarlierOpensAsDownloadedAndPathsStayInTheUsersFolders) {
    auto message = fileMessage("报告.pdf", 0, 1'765'000'000, 1);
    // The path comes from the same helper the screen relies on, so the file lies exactly where an
    // earlier download would have left it.
    const QString kept =
        RVFileManagerHelper::filePathOfCurrentUserWithFileurl(message->fileurl, message->filename);
    // Written before the push, because the screen decides whether the file is there as it opens.
    writeFile(kept, "%PDF");
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    auto* screen = new WQReceivedFilesVC();
    screen->setItem(message);
    push(screen);
    EXPECT_EQ(screen->toolView()->barStatus(), RVFileToolBarView::kDownloaded);
    EXPECT_EQ(screen->mFilePath(), kept);
    // The message was built with a size of 0, which is shown as an unknown size and not as zero
    // bytes.
    EXPECT_EQ(screen->fileInfoView()->sizeLabel()->text(), "未知大小");
    saveScreenshot(window.get(), "files-received-8");

    // Names and URLs from the peer never lead out of the folders.
    const QString tmp = QDir::cleanPath(RVFileManagerHelper::pathForTemporaryDirectory());
    // Covers climbing segments in both URL and name, backslashes as separators, and a name that is
    // nothing but a separator.
    for (const auto& [url, name] :
         {std::pair<QString, QString>{"http://x/../../../etc/passwd", "../../.bashrc"},
          {"file:///etc/", "..\\..\\evil.txt"},
          {"http://x/a", "/"}}) {
        // Cleaned before the comparison, so climbing segments are resolved first. Otherwise a path
        // such as tmp/../x would pass the prefix check while pointing outside.
        const QString path = QDir::cleanPath(WQReceivedFilesVC::temporaryPathForUrl(url, name));
        // The slash after the folder matters: without it, a neighbour whose name merely begins
        // with the folder's name would match too.
        EXPECT_TRUE(path.startsWith(tmp + "/")) << path.toStdString();
        EXPECT_FALSE(QFileInfo(path).fileName().contains("..")) << path.toStdString();
        const QString final =
            QDir::cleanPath(RVFileManagerHelper::filePathOfCurrentUserWithFileurl(url, name));
        EXPECT_TRUE(
            final.startsWith(QDir::cleanPath(RVFileManagerHelper::fileDirectoryPathOfCurrentUser()) + "/"))
            << final.toStdString();
    }
}

TEST_F(FilesScreens, TheToolBarShowsOneControlSetPerState) {
    RVFileToolBarView bar;
    bar.resize(375, 50);
    // The bar has to be shown itself, since isVisible() is false for any child of a hidden widget.
    bar.show();
    QList<int> operations;
    bar.setOperationHandle([&](int operation) { operations << operation; });
    struct Case {
        int status;
        bool down;
        bool open;
        bool progress;
    };
    // States 0 and 2 share the download button and differ in its title. State 1 shows the progress
    // with its close button, and state 3 shows the button that opens the file elsewhere.
    for (const Case& c : {Case{0, true, false, false}, Case{1, false, false, true},
                          Case{2, true, false, false}, Case{3, false, true, false}}) {
        SCOPED_TRACE(c.status);
        bar.setBarStatus(c.status);
        EXPECT_EQ(bar.downBtn()->isVisible(), c.down);
        EXPECT_EQ(bar.externalOpenBtn()->isVisible(), c.open);
        EXPECT_EQ(bar.progressView()->isVisible(), c.progress);
        EXPECT_EQ(bar.closeBtn()->isVisible(), c.progress);
    }
    bar.setBarStatus(2);
    EXPECT_EQ(bar.downBtn()->title(), "恢复下载");
    bar.setBarStatus(7); // kept, changes nothing
    EXPECT_EQ(bar.barStatus(), 7);
    // The unknown state leaves the controls of state 2 standing, so the download button is still
    // visible.
    EXPECT_TRUE(bar.downBtn()->isVisible());
    // The handler is called directly, so it does not matter which buttons are visible. Download,
    // close and open report 0, 1 and 2 in that order.
    bar.operateBtnClicked(bar.downBtn());
    bar.operateBtnClicked(bar.closeBtn());
    bar.operateBtnClicked(bar.externalOpenBtn());
    EXPECT_EQ(operations, QList<int>({0, 1, 2}));
}

TEST_F(FilesScreens, AGb18030TextPreviewsInChineseAndTheFileIsNotRewritten) {
    const QString text = QStringLiteral("澜序通：收款记录\n第二行，汉字与标点。");
    QStringEncoder encoder("GB18030");
    // The bytes are kept so that the file can be compared after the preview. Converting it to
    // UTF-8 on disk would give the right text on screen and still fail that check.
    const QByteArray bytes = encoder.encode(text);
    const QString path = home.path() + "/Documents/10001/downLoadFiles/notes.txt";
    writeFile(path, bytes);
    auto message = fileMessage("notes.txt", bytes.size(), 1'765'000'000, 1);
    auto* scan = new WQScanFileVC(message);
    scan->setFilepath(path);
    push(scan);
    ASSERT_NE(scan->previewVC(), nullptr);
    FilePreviewView* preview = scan->previewVC()->previewView();
    EXPECT_EQ(preview->kind(), FilePreviewView::Kind::Text);
    EXPECT_EQ(preview->textEncoding(), "GB18030");
    EXPECT_EQ(preview->text(), text);
    EXPECT_EQ(readFile(path), bytes);
    // A text file is no savable picture, so the screen builds no save button for it.
    EXPECT_EQ(scan->saveBtn(), nullptr);
    saveScreenshot(window.get(), "files-preview-text-x");
    expectAccessible(window.get());

    // UTF-8 and an empty file preview too; a missing one shows the notice.
    writeFile(home.path() + "/u.txt", text.toUtf8());
    // Used without a screen around it: setting the path is enough to load the text.
    FilePreviewView utf8;
    utf8.setFilePath(home.path() + "/u.txt");
    EXPECT_EQ(utf8.text(), text);
    writeFile(home.path() + "/empty.txt", "");
    // The message is reused and the path alone differs, so the path set on the screen decides what
    // is shown, whatever name the message carries.
    auto* empty = new WQScanFileVC(message);
    empty->setFilepath(home.path() + "/empty.txt");
    push(empty);
    EXPECT_NE(empty->previewVC(), nullptr);
    auto* missing = new WQScanFileVC(message);
    missing->setFilepath(home.path() + "/gone.txt");
    push(missing);
    EXPECT_EQ(missing->previewVC(), nullptr);
    ASSERT_NE(missing->noMessageBakegroudView(), nullptr);
    saveScreenshot(window.get(), "files-preview-missing-x");

    // JPG in capitals is accepted while the mixed Jpg is not, so the check goes by listed
    // spellings and does not ignore case.
    for (const auto& [name, savable] : {std::pair<const char*, bool>{"photo.JPG", true},
                                        {"photo.Jpg", false},
                                        {"a.png", true},
                                        {"a.PNG", true},
                                        {"a.gif", false}}) {
        EXPECT_EQ(WQScanFileVC::isSavablePicture(QString::fromUtf8(name)), savable) << name;
    }
}

namespace {

// A downloaded PDF whose pages say "第N页".
QString writeDownloadedPdf(const QString& homePath, int pages) {
    const QString path = homePath + "/Documents/10001/downLoadFiles/report.pdf";
    // QPdfWriter does not create missing folders, so the download folder has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    QPdfWriter writer(path);
    writer.setResolution(72); // painting in points
    // Declared after the writer and therefore destroyed before it. That ends the painting and
    // completes the file before the caller reads it.
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 48));
    for (int page = 1; page <= pages; ++page) {
        // The writer starts with a page already open. Asking for another before page 1 would leave
        // a blank sheet and shift every number by one.
        if (page > 1) {
            writer.newPage();
        }
        painter.drawText(QPointF(72, 144), QStringLiteral("第%1页").arg(page));
    }
    return path;
}

} // namespace

// The pages take the keys as the preview opens: Home, End and Space work at once, with no
// click on the page first, and Tab comes back to the pages from the bar.
TEST_F(FilesScreens, APdfPreviewTakesTheKeysAsItOpensAndIsATabStop) {
    const QString path = writeDownloadedPdf(home.path(), 3);
    auto* scan = new WQScanFileVC(fileMessage("report.pdf", QFileInfo(path).size(), 1'765'000'000, 1));
    scan->setFilepath(path);
    push(scan);
    PdfPagesView* pages = scan->previewVC()->previewView()->pdfPages();
    ASSERT_NE(pages, nullptr);
    processEvents(10);
    // Checked before any click or setFocus(), since the point is that opening the preview is
    // enough.
    ASSERT_EQ(QApplication::focusWidget(), pages);
    // Keys go to whichever widget has the focus, not straight to the pages. If the focus were lost
    // on the way, the checks that follow would notice.
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        processEvents(10);
    };
    press(Qt::Key_End);
    // Pages are counted from 0, so the last of three is 2.
    EXPECT_EQ(pages->currentPage(), 2);
    press(Qt::Key_Home);
    EXPECT_EQ(pages->currentPage(), 0);
    press(Qt::Key_Space);
    EXPECT_GT(pages->verticalScrollBar()->value(), 0) << "Space turns a screen on";

    // Walks the window by Tab and collects the name of each stop. The pages must be among them
    // under the name of the document.
    const QStringList stops = UIAccessibilityAudit::tabWalk(window.get());
    EXPECT_TRUE(stops.contains(QStringLiteral("Document 'report.pdf'"))) << stops.join(", ").toStdString();
    expectAccessible(window.get());
}

TEST_F(FilesScreens, APdfOfFortyPagesScrollsToItsLastPageDrawingOnlyAroundTheScreen) {
    constexpr int kPages = 40;
    const QString path = writeDownloadedPdf(home.path(), kPages);
    auto* scan = new WQScanFileVC(fileMessage("report.pdf", QFileInfo(path).size(), 1'765'000'000, 1));
    scan->setFilepath(path);
    push(scan);
    ASSERT_NE(scan->previewVC(), nullptr);
    FilePreviewView* preview = scan->previewVC()->previewView();
    EXPECT_EQ(preview->kind(), FilePreviewView::Kind::Pdf);
    EXPECT_EQ(preview->pageCount(), kPages);
    PdfPagesView* pages = preview->pdfPages();
    ASSERT_NE(pages, nullptr);
    processEvents(10);
    // The pages span the view, though the screen gives the view its width after the file.
    ASSERT_GT(pages->viewport()->width(), 200);
    // The width may fall short of the viewport by the gap on each side and by one more pixel for
    // rounding.
    EXPECT_GE(pages->pageRect(0).width(), pages->viewport()->width() - 2 * PdfPagesView::kPageGap - 1);
    EXPECT_EQ(pages->pageIndicatorText(), "1 / 40");
    const QList<int> atStart = pages->drawnPages();
    ASSERT_FALSE(atStart.isEmpty());
    EXPECT_EQ(atStart.first(), 0);
    // Two pages may be in view at the start, with indexes 0 and 1, and kPagesAround more may be
    // drawn beyond them. Anything further shows that pages are drawn too far ahead.
    EXPECT_LE(atStart.last(), 1 + PdfPagesView::kPagesAround);
    saveScreenshot(window.get(), "files-preview-pdf-x");
    expectAccessible(window.get());

    // Page by page with the keyboard, as a reader goes, to the last page.
    pages->setFocus();
    // A page may take several presses. The cap of 200 allows five for each of the forty pages and
    // makes a view that is stuck fail below instead of looping on.
    for (int i = 0; i < 200 && pages->currentPage() < kPages - 1; ++i) {
        QTest::keyClick(pages, Qt::Key_PageDown);
        processEvents(1);
    }
    processEvents(10);
    EXPECT_EQ(pages->currentPage(), kPages - 1);
    EXPECT_EQ(pages->pageIndicatorText(), "40 / 40");
    const QList<int> atEnd = pages->drawnPages();
    ASSERT_FALSE(atEnd.isEmpty());
    EXPECT_EQ(atEnd.last(), kPages - 1);
    // The bound is 38 less twice kPagesAround, which leaves room for two visible pages and their
    // neighbours. The first pages must have been dropped by now, or a long document would keep
    // them all in memory.
    EXPECT_GE(atEnd.first(), kPages - 2 - 2 * PdfPagesView::kPagesAround) << "far pages are let go";
    // What shows is page 40's own drawing.
    QPdfDocument document;
    ASSERT_EQ(document.load(path), QPdfDocument::Error::None);
    // (The text layer gives the font's own code for 页, so only the number is compared.)
    const QString shown = document.getAllText(pages->currentPage()).text().simplified();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("第40"))) << shown.toStdString();
    const QRect last = pages->pageRect(kPages - 1);
    // Without this overlap the loops below would have no pixels to look at, and the count would
    // say nothing about the drawing.
    ASSERT_TRUE(pages->viewport()->rect().intersects(last));
    const QImage shot = pages->viewport()->grab().toImage();
    int dark = 0;
    // Only the top third of the page is searched, where the title stands. The bounds are clipped
    // to the picture because the page may begin above the viewport, which makes its top negative.
    for (int y = std::max(0, last.top()); y < std::min(shot.height(), last.top() + last.height() / 3); ++y) {
        for (int x = last.left(); x < last.right(); ++x) {
            dark += qGray(shot.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 100) << "page 40's title is drawn";
    saveScreenshot(window.get(), "files-preview-pdf-page40-x");

    // A file that only starts like a PDF gets the card with the reason.
    writeFile(home.path() + "/damaged.pdf", "%PDF-1.4 nothing more");
    // The opening bytes look like a PDF but no document follows, so the kind cannot be settled by
    // them alone. Loading fails, and the view falls back to the card with no pages.
    FilePreviewView damaged;
    damaged.setFilePath(home.path() + "/damaged.pdf");
    EXPECT_EQ(damaged.kind(), FilePreviewView::Kind::Card);
    EXPECT_EQ(damaged.pageCount(), 0);
    const auto* reason = damaged.findChild<QLabel*>(QStringLiteral("reason"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), QStringLiteral("PDF 文件已损坏"));
}

TEST_F(FilesScreens, TheRouteSheetListsInstalledAppsAndEachGetsItsExactUrl) {
    // Both start at 1, so the zeros checked below must have been written by the conversion.
    double lat = 1;
    double lng = 1;
    // The conversion first takes 0.006 off the latitude and 0.0065 off the longitude. These inputs
    // leave 0 and 0, a point with no radius, so the rotation and scaling that follow add nothing.
    bd09ToGcj02(0.006, 0.0065, &lat, &lng);
    EXPECT_NEAR(lat, 0, 1e-12);
    EXPECT_NEAR(lng, 0, 1e-12);

    // The opener is shared by the whole process, so it is reset here and again at the end to keep
    // URLs and schemes out of other tests.
    UrlOpener::shared().reset();
    // The schemes stand for installed apps, and the route sheet offers the maps found through
    // them.
    UrlOpener::shared().setInstalledSchemes({"iosamap", "maps"});
    auto* map = new RVMapNavigateController();
    map->setBd09Coordinate(31.2374, 121.4817);
    // The title holds an ampersand and a parameter of its own. If it were not escaped, it would
    // add a second dlat to the URL and could change the destination.
    map->setMapTitle("人民广场&dlat=0");
    map->setAddress("上海市黄浦区人民大道120号");
    push(map);
    EXPECT_EQ(map->checkHasOwnApp(), QStringList({"苹果地图", "高德地图"}));
    EXPECT_DOUBLE_EQ(map->mapView()->zoomLevel(), 16.5);
    EXPECT_EQ(map->mapView()->annotations().size(), 1);
    EXPECT_EQ(map->nameLabel()->text(), "人民广场&dlat=0");
    saveScreenshot(window.get(), "files-map-x");
    expectAccessible(window.get());

    map->navigateHandle();
    settle();
    auto* sheet = dynamic_cast<UIAlertController*>(map->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    QStringList titles;
    for (const auto& action : sheet->actions()) {
        titles << action->title();
    }
    EXPECT_EQ(titles, QStringList({"苹果地图", "高德地图", "取消"}));
    // Index 1 is the second title in the list just checked, which is the app behind the iosamap
    // scheme.
    sheet->triggerAction(sheet->actions().at(1));
    settle();
    bd09ToGcj02(31.2374, 121.4817, &lat, &lng);
    // The expected point is the converted one, printed with six decimals. Escapes such as %88 also
    // look like place markers to arg(), but the two values go to the lowest numbers, %1 and %2,
    // and the rest stay as they are.
    const QString expected =
        QStringLiteral(
            "iosamap://"
            "path?sourceApplication=applicationName&sid=BGVIS1&sname=%E6%88%91%E7%9A%84%E4%BD%8D%E7%BD%AE"
            "&did=BGVIS2&dlat=%1&dlon=%2&dname=%E4%BA%BA%E6%B0%91%E5%B9%BF%E5%9C%BA%26dlat%3D0&dev=0&m=0&t=0")
            .arg(QString::asprintf("%f", lat), QString::asprintf("%f", lng));
    ASSERT_EQ(UrlOpener::shared().openedURLs().size(), 1);
    EXPECT_EQ(UrlOpener::shared().openedURLs().first().toString(QUrl::FullyEncoded), expected);

    // The Baidu app takes the stored point unconverted.
    const QString baidu = map->routeUrlForTitle("百度地图").toString(QUrl::FullyEncoded);
    // Latitude comes first, and %f pads to six decimals, so 31.2374 becomes 31.237400. The
    // coord_type at the end tells the app which system the numbers are in.
    EXPECT_TRUE(baidu.contains("latlng:31.237400,121.481700")) << baidu.toStdString();
    EXPECT_TRUE(baidu.endsWith("&mode=driving&coord_type=bd09")) << baidu.toStdString();
    EXPECT_TRUE(baidu.contains("origin=%7B%7B")) << baidu.toStdString();
    // A title that belongs to no map app gives an empty URL.
    EXPECT_TRUE(map->routeUrlForTitle("其他").isEmpty());
    UrlOpener::shared().reset();
}

TEST_F(FilesScreens, AMapWithoutAPlaceShowsNoCardAndUnnamedPlacesReadPosition) {
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    auto* bare = new RVMapNavigateController();
    // No coordinate was set, so the screen must open without a place: no card and no pin.
    push(bare);
    EXPECT_EQ(bare->cardView(), nullptr);
    EXPECT_TRUE(bare->mapView()->annotations().isEmpty());
    auto* unnamed = new RVMapNavigateController();
    // A coordinate without a title is enough for the card, which then shows a fixed label in place
    // of the name.
    unnamed->setBd09Coordinate(39.9152, 116.4038);
    push(unnamed);
    EXPECT_EQ(unnamed->nameLabel()->text(), "[位置]");
    saveScreenshot(window.get(), "files-map-8");
}
