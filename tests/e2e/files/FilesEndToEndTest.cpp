// Files against the in-process platform server, through the real link, upload and download:
// files picked B then A go out in that order; an imported document is sent as a hashed copy; a
// received file downloads with progress, pauses, resumes with a Range request and previews.
#include "AppState.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "FileOpenWatch.h"
#include "FilePreviewView.h"
#include "HttpTestServer.h"
#include "LocationReplay.h"
#include "MapSearch.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "Permissions.h"
#include "PlatformServer.h"
#include "ProgressHUD.h"
#include "QuickLookPreviewController.h"
#include "RVButton.h"
#include "RVContactItem.h"
#include "RVDocumentManager.h"
#include "RVFileInfoView.h"
#include "RVFileManagerHelper.h"
#include "RVFilePickerController.h"
#include "RVFileToolBarView.h"
#include "RVHttpSession.h"
#include "RVLocationSearchCell.h"
#include "RVLocationSearchController.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVNavigationController.h"
#include "RVNetwork.h"
#include "RVSearchBarView.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SignedInChat.h"
#include "StringHash.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "ViewAnimator.h"
#include "WQReceivedFilesVC.h"
#include "WQScanFileVC.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

constexpr qint64 kService = SignedInChat::kService;

// Each case runs on its own temporary home, in-process server and signed-in chat. The chat is made
// in SetUp because it needs the harness; the window stays null until a case shows a screen.
// Members are destroyed in reverse order, so the home folder outlasts the server that works with
// it.
class FilesEndToEnd : public ::testing::Test {
protected:
    // The network layer and the map search are pointed at the harness before the sign-in, so no
    // request of a case has another address to go to. A failed sign-in is fatal here, and
    // GoogleTest then skips the case's body but still runs TearDown.
    void SetUp() override {
        chat = std::make_unique<SignedInChat>(harness);
        RVNetwork::setupServer(harness.baseUrl());
        MapSearch::setServiceUrl(harness.baseUrl());
        UIAccessibility::install();
        ASSERT_TRUE(chat->signIn());
    }
    // The window goes before the chat, and both go while the server and the home folder still
    // exist, since those are members that live until the fixture itself is destroyed.
    void TearDown() override {
        window.reset();
        chat.reset();
    }
    QJsonArray sendRequests() const { return chat->sendRequests(); }
    // Asks the store by way of the chat helper instead of reading the object in hand. The cases
    // wait for 0 here before they look at the send requests the server logged.
    static quint64 status(const std::shared_ptr<RVMessageItem>& message) {
        return SignedInChat::storedStatus(message);
    }
    // A file from the customer service, stored as received: a URL on the server, no local file.
    std::shared_ptr<RVMessageItem> receivedFile(const QString& name, const QByteArray& bytes, int n) {
        // The bytes go into the folder the server serves under the same name that ends the
        // message's address, so a download of fileurl finds exactly these bytes.
        writeFile(harness.server().context().filesDir + "/" + name, bytes);
        auto message = std::make_shared<RVMessageItem>();
        // The number n goes into the guid as well as the msgid and the time, so two files in one
        // case need different numbers: n = 3 gives msgid 503 and a time three seconds after the
        // base.
        message->guid = Hash(name + QString::number(n));
        message->msgid = 500 + n;
        message->chatId = kService;
        message->fromId = kService;
        message->msgType = 6;
        message->filename = name;
        message->filesize = bytes.size();
        message->msgTime = 1'765'000'000 + n;
        // The name is percent-encoded because several cases use Chinese names, which can't stand
        // in a URL path as they are.
        message->fileurl =
            harness.baseUrl().toString() + "/files/" + QString::fromLatin1(QUrl::toPercentEncoding(name));
        // The row is stored before the message is returned. A case that changes filesize or
        // fileurl afterwards changes the object it hands to the screen, and does not insert it
        // again.
        EXPECT_TRUE(RVMessageDBHelper::insertMessage(*message));
        return message;
    }
    // Puts an empty root controller under whatever the case pushes, so a pushed screen has
    // something to go back to. The returned pointer is only good while this window lives: another
    // call, or window.reset(), ends it.
    UINavigationController* showNavigation() {
        // The assignment makes the new window before it deletes an older one, so for a moment both
        // exist. The cases that loop over screens reset the window at the end of a round to avoid
        // that overlap.
        window = std::make_unique<UIWindow>();
        auto* navigation = new RVNavigationController(new UIViewController());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        processEvents();
        return navigation;
    }

    // The received file's screen on a fresh window's stack.
    WQReceivedFilesVC* showReceivedFile(const std::shared_ptr<RVMessageItem>& message) {
        UINavigationController* navigation = showNavigation();
        auto* screen = new WQReceivedFilesVC();
        // The message is set before the push, so the screen already has it when the navigation
        // controller first shows its view.
        screen->setItem(message);
        navigation->pushViewController(screen, false);
        processEvents();
        return screen;
    }

    TempHome home;
    ServerHarness harness;
    std::unique_ptr<SignedInChat> chat;
    const RVContactItem contact = SignedInChat::serviceContact();
    std::unique_ptr<UIWindow> window;
};

} // namespace

// The two files are stored A first and picked B first, so the order of the requests can be told
// from the order in which the files arrived.
TEST_F(FilesEndToEnd, FilesPickedBThenAAreSentAgainInThatOrder) {
    const auto a = receivedFile("A.pdf", "%PDF-A", 1);
    const auto b = receivedFile("B.txt", "bbbb", 2);
    UINavigationController* navigation = showNavigation();
    auto* picker = new RVFilePickerController();
    // The block below captures this list by reference and fills it during the confirm click; it is
    // also what ties each request back to its message.
    QList<std::shared_ptr<RVMessageItem>> copies;
    // What the composer does with the result: a forwarded copy per file, handed to the send line.
    picker->setSendFileClickBlock([&](const QList<std::shared_ptr<RVMessageItem>>& files) {
        for (const auto& file : files) {
            copies << RVMessageFactory::factoryForwardMessage(*file, contact);
            chat->send(copies.last());
        }
    });
    // The picker is presented inside a navigation controller of its own, over the empty root, and
    // its rows are read only after the events of the presentation have run.
    navigation->topViewController()->presentViewController(new RVNavigationController(picker), false);
    processEvents();
    // Rows are looked up by guid so that the case doesn't depend on how the picker sorts its list.
    // The conditional yields the variable to assign: with just these two files stored, a row that
    // isn't A's is B's.
    int rowOfA = -1;
    int rowOfB = -1;
    for (size_t i = 0; i < picker->dataList().size(); ++i) {
        (picker->dataList()[i]->guid == a->guid ? rowOfA : rowOfB) = int(i);
    }
    // B goes first on purpose. The rows are selected in the opposite order to the one in which the
    // files were received.
    picker->selectRow(rowOfB);
    picker->selectRow(rowOfA);
    // The confirm click has to call the block before it returns, since the number of copies is
    // checked right after it with no wait.
    picker->navRightClick();
    ASSERT_EQ(copies.size(), 2);
    // Both copies must reach status 0 before the requests are read; otherwise the second request
    // might not be in the log yet.
    ASSERT_TRUE(waitFor([&] { return status(copies[0]) == 0 && status(copies[1]) == 0; }));
    const QJsonArray requests = sendRequests();
    ASSERT_EQ(requests.size(), 2);
    // The content parameter is itself JSON held in a string, so it is taken out of the request's
    // params and parsed a second time.
    auto contentOf = [&](int i) {
        const QJsonObject params = requests.at(i).toObject().value("params").toObject();
        return QJsonDocument::fromJson(params.value("content").toString().toUtf8()).object();
    };
    // The request carries the guid of the forwarded copy, not that of the received message, which
    // shows that request 0 belongs to the first copy.
    EXPECT_EQ(requests.at(0).toObject().value("params").toObject().value("pro_msg_id"), copies[0]->guid);
    // A forwarded copy names the address the received file already had. B's comes first because B
    // was picked first.
    EXPECT_EQ(contentOf(0).value("url").toString(), b->fileurl);
    EXPECT_EQ(contentOf(1).value("url").toString(), a->fileurl);
}

// Follows a picked document from the import callback through the upload to the stored message,
// with the clock fixed because the copy's file name depends on the time.
TEST_F(FilesEndToEnd, AnImportedReportIsSentAsAHashedCopy) {
    // The scope must be open before the document is handled. It fixes the client's clock at
    // 1765432100000 ms, and the expected name below uses the same moment in whole seconds,
    // 1765432100.
    VirtualTimeScope time(1'765'432'100'000);
    const QString source = home.path() + "/Files/iCloud/report.final.pdf";
    writeFile(source, QByteArray(3000, 'r'));
    std::shared_ptr<RVMessageItem> sent;
    // This only registers what happens with a picked file. Nothing is imported until
    // handlePickedDocuments is called with the source's URL further down.
    RVDocumentManager::shared().pickerICloundFile(
        [&](const QString& path, const QString& filename, qint64 size, const QString& picked) {
            // The message is made and inserted in one step, so it is already in the store when the
            // chat starts to send it and its status can be followed there.
            sent = RVMessageFactory::factoryAndInsertMessageWithMsgType(6, contact, {}, filename, path, size,
                                                                        0, 0, picked, false, {});
            chat->send(sent);
        },
        nullptr);
    RVDocumentManager::shared().handlePickedDocuments({QUrl::fromLocalFile(source)});
    // The pointer is tested first because it stays null until the import callback has run, and the
    // status lookup needs a message.
    ASSERT_TRUE(waitFor([&] { return sent && status(sent) == 0; }));
    // The hash covers the whole original name, an underscore and the seconds, and only the part
    // after the last dot is kept as the extension: report.final.pdf ends in .pdf, not in
    // .final.pdf.
    const QString expected = Hash("report.final.pdf_1765432100") + ".pdf";
    EXPECT_EQ(QFileInfo(sent->filepath()).fileName(), expected);
    // The hashed name is for the file on disk only. The message keeps the name the user picked,
    // and the size of the 3000 bytes written above.
    EXPECT_EQ(sent->filename, "report.final.pdf");
    EXPECT_EQ(sent->filesize, 3000);
    // Read back by guid, so this checks the stored row and not the object the sender worked on.
    // After the send its address is a web address.
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(sent->guid);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->fileurl.startsWith("http://")) << stored->fileurl.toStdString();
}

TEST_F(FilesEndToEnd, AReceivedFileDownloadsPausesResumesWithARangeAndPreviews) {
    QByteArray contents;
    // Grows the file to the first line that brings it to 400'000 bytes or more. The lines are
    // numbered, so a resumed download that repeats or skips a stretch can't compare equal to the
    // original.
    for (int i = 0; contents.size() < 400'000; ++i) {
        contents += QStringLiteral("第%1行：澜序通文件下载测试。\n").arg(i).toUtf8();
    }
    const auto message = receivedFile("日志.txt", contents, 3);
    // Set before the download starts. At 100'000 bytes a second the 400'000 bytes take about four
    // seconds, which leaves time to see progress and to pause half-way.
    harness.post("throttle", {{"bytes_per_second", 100000}});
    int reloads = 0;
    QObject observer;
    // Counts the notices that a download has finished. Exactly one is expected at the end, so
    // neither the pause nor the resume may post one.
    NotificationCenter::defaultCenter().addObserver(WQReceivedFilesVC::kFinishDownloadNotification, &observer,
                                                    [&](const Notification&) { ++reloads; });
    WQReceivedFilesVC* screen = showReceivedFile(message);
    RVFileToolBarView* bar = screen->toolView();
    EXPECT_EQ(bar->barStatus(), RVFileToolBarView::kNotDownloaded);

    bar->operateBtnClicked(bar->downBtn());
    // The bar changes at once, within the click and before an answer from the server is waited
    // for.
    EXPECT_EQ(bar->barStatus(), RVFileToolBarView::kDownloading);
    // Some bytes must have arrived before the pause. With nothing received there would be nothing
    // to resume, and the range check at the end would have no meaning.
    ASSERT_TRUE(waitFor([&] { return bar->progressView()->value() > 0; }));
    EXPECT_TRUE(bar->progressLabel()->text().startsWith("下载中...("))
        << bar->progressLabel()->text().toStdString();
    saveScreenshot(window.get(), "files-received-downloading-x");
    // While a download runs, the bar's close button pauses it, and the download button then takes
    // the title that offers to resume.
    bar->operateBtnClicked(bar->closeBtn());
    EXPECT_EQ(bar->barStatus(), RVFileToolBarView::kPaused);
    EXPECT_EQ(bar->downBtn()->title(), "恢复下载");
    processEvents();
    saveScreenshot(window.get(), "files-received-paused-x");

    // The limit is lifted before the resume, so the rest of the file arrives without the wait the
    // first part needed.
    harness.post("throttle", {{"bytes_per_second", 0}});
    bar->operateBtnClicked(bar->downBtn());
    ASSERT_TRUE(waitFor([&] { return bar->barStatus() == RVFileToolBarView::kDownloaded; }));
    EXPECT_EQ(reloads, 1);
    // Compares every byte, so the part from before the pause and the part from after it have to
    // join without a gap or an overlap.
    EXPECT_EQ(readFile(screen->mFilePath()), contents);
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
    ASSERT_TRUE(stored);
    // The local path must be in the store too, not just on the screen, for the file to be found
    // again later.
    EXPECT_EQ(stored->filepath(), screen->mFilePath());

    // The second request asked for the rest only.
    const QJsonArray gets = harness.get("requests?cmd=file.get").value("requests").toArray();
    // The server's log holds one entry for each file.get. The last one is the resumed request,
    // whatever number came before it.
    ASSERT_GE(gets.size(), 2);
    const QString range = gets.last().toObject().value("params").toObject().value("range").toString();
    EXPECT_TRUE(range.startsWith("bytes=")) << range.toStdString();
    // A range that begins at 0 would fetch the whole file again. Had 50000 bytes been kept, the
    // header would read bytes=50000-.
    EXPECT_FALSE(range.startsWith("bytes=0-")) << range.toStdString();

    screen->reviewClicked();
    processEvents();
    // The cast gives null when another kind of screen is on top, so the check after it also proves
    // that the preview was pushed.
    auto* scan = dynamic_cast<WQScanFileVC*>(screen->navigationController()->topViewController());
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(scan->previewVC(), nullptr);
    // The file is mostly Chinese text in UTF-8, so this equality fails if the preview decodes it
    // in another encoding or cuts it short.
    EXPECT_EQ(scan->previewVC()->previewView()->text(), QString::fromUtf8(contents));
    saveScreenshot(window.get(), "files-received-preview-x");
}

TEST_F(FilesEndToEnd, BackFromAPreviewTheScreenOffersItAgainAndThePreviewIsFreed) {
    // A file the preview shows on a card: its size reads as in the chat's bubble.
    const QByteArray contents(4385, 'F');
    const auto message = receivedFile("动画.swf", contents, 4);
    WQReceivedFilesVC* screen = showReceivedFile(message);
    // 4385 bytes divided by 1024 is 4.282, shown with two decimals as 4.28KB. The preview's card
    // is compared with this same label below.
    EXPECT_EQ(screen->fileInfoView()->sizeLabel()->text(), "4.28KB");

    // The second round is what shows that the screen can open a preview again after the first one
    // was closed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QPushButton* review = screen->reviewBtn();
        ASSERT_TRUE(review->isVisible());
        EXPECT_EQ(review->text(), "在线预览");
        QTest::mouseClick(review, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            return dynamic_cast<WQScanFileVC*>(screen->navigationController()->topViewController());
        }));
        auto* scan = dynamic_cast<WQScanFileVC*>(screen->navigationController()->topViewController());
        processEvents();
        ASSERT_NE(scan->previewVC(), nullptr);
        FilePreviewView* preview = scan->previewVC()->previewView();
        EXPECT_EQ(preview->kind(), FilePreviewView::Kind::Card);
        const auto labels = preview->findChildren<QLabel*>();
        // The card's labels aren't told apart by name. It is enough that one visible label carries
        // the same size text as the received file's screen.
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
            return label->isVisible() && label->text() == screen->fileInfoView()->sizeLabel()->text();
        }));
        // A QPointer turns null when its object is deleted, which is how the case sees the
        // release. Both are taken before the pop, because the plain pointers must not be used
        // after it.
        QPointer<QuickLookPreviewController> previewController = scan->previewVC();
        QPointer<WQScanFileVC> scanScreen = scan;

        screen->navigationController()->popViewController(false);
        processEvents();
        // Waits instead of checking at once, since a widget's deletion may be left to the event
        // loop.
        EXPECT_TRUE(waitFor([&] { return !scanScreen && !previewController; }));
        saveScreenshot(window.get(), "files-received-back-from-preview-x");
    }
}

// Goes the whole way from the located fix to the sent message: nearby places, a search in the
// located city, a picked result, and the coordinates as they stand in the request.
TEST_F(FilesEndToEnd, ThePlacePickerFindsPlacesAroundTheFixSearchesTheCityAndSendsBd09) {
    UINavigationController* navigation = showNavigation();
    auto* picker = new RVLocationSearchController();
    std::shared_ptr<RVMessageItem> sent;
    // What the composer does with the chosen place.
    picker->setChooseMapPointBlock(
        [&](double latitude, double longitude, const QString& name, const QString& address) {
            // Coordinates travel as text. Seventeen significant digits bring a double back
            // exactly, while the default six would turn 121.4818 into 121.482 and fail the
            // comparison at the end.
            const QVariantMap content{{"content", name},
                                      {"filename", address},
                                      {"longitude", QString::number(longitude, 'g', 17)},
                                      {"latitude", QString::number(latitude, 'g', 17)}};
            sent = RVMessageFactory::factoryAndInsertMapMessageWithContactItem(contact, name, address,
                                                                               longitude, latitude, content);
            chat->send(sent);
        });
    navigation->pushViewController(picker, false);
    // The nearby places arrive over the network after the screen is shown, so the fix, the city
    // and the selected row are read only once the list has filled.
    ASSERT_TRUE(waitFor([&] { return !picker->roundPois().isEmpty(); }));
    ASSERT_TRUE(picker->userLocation().has_value());
    EXPECT_EQ(picker->userLocation()->rgcData->city, "上海市");
    EXPECT_EQ(picker->selectedRow(), 0);
    EXPECT_DOUBLE_EQ(picker->mapView()->zoomLevel(), 16.5);
    const MapPoiInfo nearest = picker->roundPois().first();
    EXPECT_LT(map_coordinates::distance(nearest.pt, picker->userLocation()->location.coordinate), 3000);
    // The condition can't come true, so this is a plain pause of the full 400 before the picture
    // and the accessibility checks, and its result is ignored.
    waitFor([] { return false; }, 400);
    saveScreenshot(window.get(), "files-location-picker-x");
    // Compared as text with an empty string instead of as a bool, so that a failure prints the
    // report itself.
    EXPECT_EQ(UIAccessibilityAudit::listOrderReport(window.get()).toStdString(), "");
    EXPECT_TRUE(UIAccessibilityAudit::problems(window.get()).isEmpty())
        << qPrintable(UIAccessibilityAudit::report(window.get()));

    // The search field is the list's section header, which a plain list keeps pinned at its top
    // while the places scroll under it (it scrolled away as the list's own header).
    UITableView* list = picker->addressTable();
    EXPECT_EQ(list->tableHeaderView(), nullptr);
    ASSERT_NE(list->headerViewForSection(0), nullptr);
    // Checks that the search bar lies inside the header view, at whatever depth, and not merely
    // that a header exists.
    EXPECT_TRUE(list->headerViewForSection(0)->isAncestorOf(picker->searchBar()));
    EXPECT_TRUE(list->headerViewForSection(0)->isVisible());

    // Search in the located city, pick the result, confirm.
    picker->clickSearchBtn();
    picker->searchBar()->setText("博物");
    picker->searchTextDidChange("博物");
    // Opening a search and typing takes the earlier choice away: until one of the results is
    // selected there is nothing to confirm.
    EXPECT_FALSE(picker->doneButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !picker->tips().isEmpty(); }));
    // The city is the one found for the fix, which links the search to the locating step above.
    EXPECT_EQ(picker->lastSearchCity(), "上海市");
    EXPECT_EQ(picker->tips().first().name, "上海博物馆");
    waitFor([] { return false; }, 400);
    saveScreenshot(window.get(), "files-location-search-x");
    EXPECT_EQ(UIAccessibilityAudit::listOrderReport(window.get()).toStdString(), "")
        << "the results are in the tree as they show";
    // A reload for the results keeps the same search bar, text and all.
    EXPECT_EQ(picker->searchBar()->text(), "博物");
    // Selecting a result makes the confirm button usable again, and the click after it calls the
    // block before it returns, so the message can be checked without a wait.
    picker->selectRow(0);
    EXPECT_TRUE(picker->doneButton()->isEnabled());
    picker->navRightClick();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(waitFor([&] { return status(sent) == 0; }));
    const QJsonArray requests = sendRequests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject content =
        QJsonDocument::fromJson(
            requests.at(0).toObject().value("params").toObject().value("content").toString().toUtf8())
            .object();
    // The keys are those of the map built in the block: the place's name is under content and its
    // address under filename.
    EXPECT_EQ(content.value("content").toString(), "上海博物馆");
    EXPECT_EQ(content.value("filename").toString(), "上海市黄浦区人民大道201号");
    EXPECT_DOUBLE_EQ(content.value("latitude").toString().toDouble(), 31.236);
    EXPECT_DOUBLE_EQ(content.value("longitude").toString().toDouble(), 121.4818);
}

// A search result shows its names as rich text (the searched words coloured); a tap on them picks
// the place as a tap anywhere else on its row does.
TEST_F(FilesEndToEnd, ATapOnASearchResultsNamesPicksThePlace) {
    UINavigationController* navigation = showNavigation();
    auto* picker = new RVLocationSearchController();
    navigation->pushViewController(picker, false);
    ASSERT_TRUE(waitFor([&] { return !picker->roundPois().isEmpty(); }));
    picker->clickSearchBtn();
    picker->searchBar()->setText("广场");
    picker->searchTextDidChange("广场");
    // One result isn't enough: the taps below need a second row to move the selection to.
    ASSERT_TRUE(waitFor([&] { return picker->tips().size() >= 2; }));
    waitFor([] { return false; }, 400);
    // Nothing may be selected before the first tap; otherwise a tap that does nothing could pass
    // for one that picked row 0.
    ASSERT_FALSE(picker->searchSelectedRow().has_value());
    // Starts at 1 because row 0 serves the other two taps. The row must have the searched words in
    // its name, not just in its address, since the tap is aimed at them there.
    int other = 1;
    while (other < picker->tips().size() && !picker->tips().at(other).name.contains(QStringLiteral("广场"))) {
        ++other;
    }
    ASSERT_LT(other, picker->tips().size()) << "a second place named for the words";
    const struct {
        const char* where;
        int row;
        bool address;
        bool onTheSearchedWords;
    } taps[] = {
        {"the name", 0, false, false},
        {"the searched words in the name", other, false, true},
        {"the address", 0, true, false},
    };
    // The cell is asked for anew in each round, so a reload caused by the previous selection can't
    // leave the case with an old one.
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.where);
        auto* cell = qobject_cast<RVLocationSearchCell*>(
            picker->addressTable()->cellForRowAtIndexPath(IndexPath::forRow(tap.row, 0)));
        ASSERT_NE(cell, nullptr);
        QLabel* label = tap.address ? cell->subNameLabel() : cell->nameLabel();
        const QString text =
            tap.address ? picker->tips().at(tap.row).address : picker->tips().at(tap.row).name;
        // Just inside the label's left edge, which falls on the first character of the text.
        int x = 4;
        if (tap.onTheSearchedWords) {
            const qsizetype at = text.indexOf(QStringLiteral("广场"));
            ASSERT_GE(at, 0) << text.toStdString();
            // Measures the text up to and including the first searched character, which puts the
            // tap in the middle of the coloured words. In a name like 人民广场 they start at 2, so the
            // width of 人民广 is used and the tap lands between 广 and 场.
            x = QFontMetrics(label->font()).horizontalAdvance(text.left(at + 1));
        }
        const QPoint point = label->mapTo(window.get(), QPoint(x, label->height() / 2));
        // The click goes to the window's handle at a point in the window, not to the label, so Qt
        // delivers it to whatever lies there, as it would a real tap.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, point);
        EXPECT_TRUE(waitFor([&] { return picker->searchSelectedRow() == std::optional<int>(tap.row); }))
            << "a tap at (" << point.x() << "," << point.y() << ") picked nothing";
        EXPECT_TRUE(picker->doneButton()->isEnabled());
    }
}

// A search opened again while the last one's panel still closes: the closing's end leaves the new
// search, its words and its places, alone.
TEST_F(FilesEndToEnd, ASearchOpenedAgainWhileTheLastOneClosesKeepsItsPlaces) {
    // The panel moves on the client's clock, which stands until the test moves it.
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    UINavigationController* navigation = showNavigation();
    auto* picker = new RVLocationSearchController();
    navigation->pushViewController(picker, false);
    // Open, cancel and open follow each other with the clock standing, so the closing animation
    // has begun but can't have ended when the second search starts.
    picker->clickSearchBtn();
    picker->clickCancelSearchBtn();
    picker->clickSearchBtn();
    picker->searchBar()->setText("博物");
    picker->searchTextDidChange("博物");
    ASSERT_TRUE(waitFor([&] { return !picker->tips().isEmpty(); }));
    // Only now does the closing get its time. The results are already in, so if its end cleared
    // the search, the checks below would see it.
    Clock::advance(1.0);
    // The checks wait until no animation is running, so that whatever the closing does at its end
    // has been done.
    ASSERT_TRUE(waitFor([] { return ViewAnimator::shared().runningCount() == 0; }));
    EXPECT_FALSE(picker->tips().isEmpty());
    EXPECT_EQ(picker->searchBar()->text(), "博物");
    EXPECT_TRUE(picker->searchViewDisplayed());
}

// Covers the picker without a fix and then with one, on the same screen: the alert, the search in
// the map's city, the cancel, and the return with the permission granted.
TEST_F(FilesEndToEnd, WithLocationDeniedThePickerAsksForSettingsAndSearchesBeijing) {
    // Set before the picker is made, so its first attempt to locate already meets the refusal.
    Permissions::shared().setStatus(PermissionKind::Location, AuthorizationStatus::Denied);
    DeviceProfile::setCurrent(DeviceProfile::iPhone8());
    UINavigationController* navigation = showNavigation();
    auto* picker = new RVLocationSearchController();
    navigation->pushViewController(picker, false);
    ASSERT_TRUE(waitFor(
        [&] { return dynamic_cast<UIAlertController*>(picker->presentedViewController()) != nullptr; }));
    // A static cast is enough because the wait above has just proved the type.
    auto* alert = static_cast<UIAlertController*>(picker->presentedViewController());
    // The map's own centre (Beijing) still gets its nearby places.
    ASSERT_TRUE(waitFor([&] { return !picker->roundPois().isEmpty(); }));
    waitFor([] { return false; }, 400);
    saveScreenshot(window.get(), "files-location-denied-8");
    alert->triggerAction(alert->actions().at(0));
    processEvents();
    picker->clickSearchBtn();
    // The search field's text isn't set here. The call that reports changed text is enough to
    // start a search.
    picker->searchTextDidChange("博物");
    ASSERT_TRUE(waitFor([&] { return !picker->tips().isEmpty(); }));
    EXPECT_EQ(picker->lastSearchCity(), "北京市");
    // The earlier search left places in the list, so the wait for an empty list shows that the new
    // words have taken effect, and with no result there is nothing to confirm.
    picker->searchTextDidChange("不存在的地方");
    ASSERT_TRUE(waitFor([&] { return picker->tips().isEmpty(); }));
    EXPECT_FALSE(picker->doneButton()->isEnabled());
    // Cancelling returns to the nearby places, where the confirm button works again even though
    // the search found nothing.
    picker->clickCancelSearchBtn();
    EXPECT_TRUE(picker->doneButton()->isEnabled());
    EXPECT_FALSE(picker->searchViewDisplayed());
    saveScreenshot(window.get(), "files-location-picker-8");

    // Allowed in the settings app: coming back locates again, and searches then use the city.
    Permissions::shared().setStatus(PermissionKind::Location, AuthorizationStatus::Authorized);
    // Stands in for the return from the settings app. The permission was changed just before, so
    // the picker finds it granted when it hears the notice.
    NotificationCenter::defaultCenter().post(AppState::DidBecomeActiveNotification);
    ASSERT_TRUE(waitFor([&] { return picker->userLocation().has_value(); }));
    picker->clickSearchBtn();
    picker->searchTextDidChange("博物");
    // Waits for the city as well as the places, because the same words were searched in 北京市 before
    // and results alone would not show which city they came from.
    ASSERT_TRUE(waitFor([&] { return picker->lastSearchCity() == "上海市" && !picker->tips().isEmpty(); }))
        << "searched in '" << picker->lastSearchCity().toStdString() << "', located in '"
        << (picker->userLocation()->rgcData ? picker->userLocation()->rgcData->city.toStdString() : "no city")
        << "'";
    // The permission and the device profile belong to the whole process, not to the fixture, so
    // they are put back for a case that runs after this one in the same process.
    Permissions::shared().reset();
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}

TEST_F(FilesEndToEnd, WithoutAPositionSourceThePickerSaysSoAndListsThePlacesAtTheMapsCentre) {
    // The user's machine without GeoClue: no system bus here. CTest runs every case in a process
    // of its own, so nothing has reached the bus before.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray("unix:path=") + home.path().toLocal8Bit() + "/no-bus");
    // The locating timeout runs on the client's clock, which stands here: what is said comes
    // before it, however long a busy machine takes.
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    DeviceSources::setKind(DeviceSourceKind::Real);
    LocationReplay::shared().setTrackFile({}); // no replay an earlier case started
    UINavigationController* navigation = showNavigation();
    auto* picker = new RVLocationSearchController();
    navigation->pushViewController(picker, false);
    // Gives an empty string while no overlay is up, so it can be polled. Title and details are
    // joined because the text may stand in either.
    auto hudText = [&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(picker->view());
        return hud && hud->isVisible() ? hud->label()->text() + hud->detailsLabel()->text() : QString();
    };
    EXPECT_TRUE(waitFor([&] { return hudText().contains(RVLocationSearchController::kLocateFailedText); }))
        << "said at once, not after the locating timeout";
    // No replayed walk stands in for the user: the places are those at the map's own centre.
    ASSERT_TRUE(waitFor([&] { return !picker->roundPois().isEmpty(); }));
    EXPECT_FALSE(picker->userLocation().has_value());
    // The user's position being empty is not enough: the replay must not have produced a fix
    // either.
    EXPECT_FALSE(LocationReplay::shared().lastFix().has_value());
    // Measured from the map's centre, since there is no fix to measure from. The same limit of
    // 3000 is used where there is one.
    EXPECT_LT(
        map_coordinates::distance(picker->roundPois().first().pt, picker->mapView()->centerCoordinate()),
        3000);
    saveScreenshot(window.get(), "files-location-no-source-x");
    // The kind of device source is shared by the process, so the synthetic one is put back.
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
}

// The download itself succeeds here. What fails is the last step, and the case checks that neither
// the screen nor the store then claims a local file.
TEST_F(FilesEndToEnd, ADownloadThatCannotBeMovedIntoPlaceIsReportedAndNotStored) {
    const auto message = receivedFile("账单.pdf", QByteArray(5000, 'p'), 4);
    // A folder where the file should go: the move fails.
    QDir().mkpath(RVFileManagerHelper::filePathOfCurrentUserWithFileurl(message->fileurl, message->filename));
    WQReceivedFilesVC* screen = showReceivedFile(message);
    screen->toolView()->operateBtnClicked(screen->toolView()->downBtn());
    // The failure leaves the bar in the paused state, the one that offers to go on, and not in the
    // state for a finished download.
    ASSERT_TRUE(waitFor([&] { return screen->toolView()->barStatus() == RVFileToolBarView::kPaused; }));
    EXPECT_TRUE(screen->mFilePath().isEmpty());
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
    ASSERT_TRUE(stored);
    // A message without a local file may be stored with an empty path or with the text (null), and
    // both count as none.
    EXPECT_TRUE(stored->filepath().isEmpty() || stored->filepath() == "(null)")
        << stored->filepath().toStdString();
}

// A download is held to the size its message states and to moving: past either it stops, what it
// wrote goes, and the screen says why. A stall may pass: "恢复下载" is offered. A file larger than
// its message states would be the same the next time: nothing offers to try again.
TEST_F(FilesEndToEnd, ADownloadLargerThanItsMessageStatesOrStalledStopsAndSaysWhy) {
    // The watch over a download's progress runs on the client's clock, which stands here.
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    struct Row {
        const char* name;
        qint64 statedSize;
        int bytesPerSecond;
        QString text;
        int barStatus;
        QString button;
    };
    // The first message states 1000 bytes for a file of 300'000. The second states the true size,
    // but at 200 bytes a second it would need 1500 seconds, so it is far from done when the clock
    // is moved.
    const Row rows[] = {
        {"larger than its message states", 1000, 0, QStringLiteral("文件大小与消息不符，无法下载"),
         RVFileToolBarView::kUnavailable, QStringLiteral("无法下载")},
        {"stops moving", 300'000, 200, WQReceivedFilesVC::kStalledText, RVFileToolBarView::kPaused,
         QStringLiteral("恢复下载")},
    };
    int n = 10;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto message = receivedFile(QStringLiteral("报表%1.dat").arg(n), QByteArray(300'000, 'd'), n);
        ++n;
        // Only the object given to the screen states this size. The file on the server keeps its
        // 300'000 bytes.
        message->filesize = row.statedSize;
        harness.post("throttle", {{"bytes_per_second", row.bytesPerSecond}});
        WQReceivedFilesVC* screen = showReceivedFile(message);
        RVFileToolBarView* bar = screen->toolView();
        const auto gets = [&] {
            return harness.get("requests?cmd=file.get").value("requests").toArray().size();
        };
        // The server's log runs on through the rounds, so a new request is told by the count going
        // up and not by its value.
        const auto getsBefore = gets();
        bar->operateBtnClicked(bar->downBtn());
        if (row.bytesPerSecond > 0) {
            // The clock is moved only once the request has reached the server, so that the time
            // without progress passes while a transfer is under way.
            ASSERT_TRUE(waitFor([&] { return gets() > getsBefore; }));
            // A tenth of a second past the limit, so the check doesn't hang on the exact boundary.
            Clock::advance(RVHttpSession::kStallSeconds + 0.1);
        }
        ASSERT_TRUE(waitFor([&] { return bar->barStatus() == row.barStatus; }));
        const ProgressHUD* hud = ProgressHUD::HUDForView(screen->view());
        ASSERT_NE(hud, nullptr);
        const QString said = hud->label()->text() + hud->detailsLabel()->text();
        EXPECT_TRUE(said.contains(row.text)) << said.toStdString();
        Clock::advance(0.3); // the overlay's fade-in
        processEvents();
        saveScreenshot(window.get(),
                       row.bytesPerSecond > 0 ? "files-received-stalled-x" : "files-received-larger-x");
        EXPECT_EQ(bar->downBtn()->title(), row.button);
        // Only the stalled download can be tried again, so one comparison covers both rows:
        // enabled for the paused state, disabled for the unavailable one.
        EXPECT_EQ(bar->downBtn()->isEnabled(), row.barStatus == RVFileToolBarView::kPaused);
        if (row.barStatus == RVFileToolBarView::kUnavailable) {
            // Counted again here because the download itself made requests; only what the tap adds
            // matters.
            const auto getsAfter = gets();
            QTest::mouseClick(bar->downBtn(), Qt::LeftButton);
            processEvents();
            EXPECT_EQ(gets(), getsAfter) << "a tap on 无法下载 asked again";
            EXPECT_EQ(bar->barStatus(), RVFileToolBarView::kUnavailable);
        }
        EXPECT_FALSE(QFile::exists(screen->mTempPath()));
        // The folder of partial downloads must be empty as well, so nothing is left from which a
        // later attempt could resume.
        EXPECT_TRUE(QDir(Paths::tmp() + "/Incomplete").entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(screen->mFilePath().isEmpty());
        // Ends the round's screen and its overlay before the next message is stored and shown.
        window.reset();
    }
}

// A download paused half-way whose address then sends it round in circles or away from the web,
// or answers with an error status: resumed, it stops, what the first attempt kept goes, and
// "恢复下载" is still offered. A redirect it will not follow says why; an error status, a bad
// answer of the server, says nothing, as it always has.
// A received file that names no web address (a file of this device, a data: address): 在线预览
// and 下载 fail without reading it and say so, and nothing offers to try again or to open it, so
// the canary is never opened.
TEST_F(FilesEndToEnd, AFileOfThisDeviceThatAMessageNamesIsNeitherPreviewedNorDownloaded) {
    const QString canary = home.path() + "/canary.txt";
    writeFile(canary, "本机的文件，不可读。\n");
    // The watch starts after the canary is written, so that write isn't counted among the opens.
    FileOpenWatch watch({canary});
    ASSERT_TRUE(watch.isWatching());
    // The same local file as a file: address and as a bare path, and then a data: address that
    // carries its content in itself.
    const QString named[] = {QUrl::fromLocalFile(canary).toString(), canary,
                             QStringLiteral("data:text/plain;base64,5pys5py6")};
    const auto said = [](WQReceivedFilesVC* screen) {
        const ProgressHUD* hud = ProgressHUD::HUDForView(screen->view());
        return hud && hud->isVisible() &&
               (hud->label()->text() + hud->detailsLabel()->text())
                   .contains(WQReceivedFilesVC::kInvalidAddressText);
    };
    // Three addresses by two buttons make six screens, numbered 40 to 45, so each has a file name
    // and a guid of its own.
    int n = 40;
    for (const QString& fileurl : named) {
        SCOPED_TRACE(fileurl.toStdString());
        for (const bool preview : {true, false}) {
            SCOPED_TRACE(preview ? "在线预览" : "下载");
            auto message = receivedFile(QStringLiteral("说明%1.txt").arg(n), "x", n);
            ++n;
            // The message was stored with a proper web address; only the object the screen gets
            // names the local one.
            message->fileurl = fileurl;
            WQReceivedFilesVC* screen = showReceivedFile(message);
            RVFileToolBarView* bar = screen->toolView();
            ASSERT_EQ(bar->barStatus(), RVFileToolBarView::kNotDownloaded);
            if (preview) {
                QTest::mouseClick(screen->reviewBtn(), Qt::LeftButton);
            } else {
                bar->operateBtnClicked(bar->downBtn());
            }
            ASSERT_TRUE(waitFor([&] { return said(screen); }));
            EXPECT_EQ(screen->navigationController()->topViewController(), screen) << "a preview opened";
            // The preview button has to leave the download bar unavailable too, so after either
            // attempt neither button can be used.
            EXPECT_EQ(bar->barStatus(), RVFileToolBarView::kUnavailable);
            EXPECT_EQ(bar->downBtn()->title(), QStringLiteral("无法下载"));
            EXPECT_FALSE(bar->downBtn()->isEnabled());
            EXPECT_FALSE(screen->reviewBtn()->isEnabled());
            EXPECT_FALSE(screen->hasLocalFile());
            window.reset();
        }
    }
    // Must come before the canary is read back, because the case's own read on the next line is an
    // open as well.
    EXPECT_EQ(watch.opens(), 0);
    EXPECT_EQ(readFile(canary), QByteArray("本机的文件，不可读。\n"));
    // The single open is the read just above. It proves that the watch would have seen one,
    // without which the zero before it would mean little.
    EXPECT_EQ(watch.opens(canary), 1) << "the watch sees an open";
}

TEST_F(FilesEndToEnd, ADownloadWhoseAddressNoLongerServesItStopsAndKeepsNothing) {
    // The reason's overlay stays until the client's clock, which stands here, moves on.
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // Declared before the server because a handler below holds a reference to it, so the bytes
    // outlive the server that sends them.
    const QByteArray contents(300'000, 'd');
    // A server apart from the harness, because this case has to change what one address answers
    // between the first request and the resumed one.
    HttpTestServer files;
    const struct {
        const char* name;
        int status;
        QByteArray location; // of a redirect; empty: the file's own address
        QString text;        // empty: nothing is said
        const char* shot;
    } rows[] = {
        {"round in circles", 302, {}, WQReceivedFilesVC::kRedirectRefusedText, "redirect-loop"},
        {"away from the web", 302, "ftp://127.0.0.1/report.dat", WQReceivedFilesVC::kRedirectRefusedText,
         "redirect-scheme"},
        {"not found", 404, {}, {}, "status-404"},
        {"a server fault", 500, {}, {}, "status-500"},
    };
    const struct {
        const char* name;
        DeviceProfile device;
    } profiles[] = {{"x", DeviceProfile::iPhoneX()}, {"8", DeviceProfile::iPhone8()}};
    const QString incomplete = Paths::tmp() + "/Incomplete";
    // Two profiles by four rows make eight rounds, numbered 20 to 27. Each has its own path, so a
    // handler set in one round can't answer for another.
    int n = 20;
    for (const auto& profile : profiles) {
        DeviceProfile::setCurrent(profile.device);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(profile.name) + ", " + row.name);
            const QString path = QStringLiteral("/report%1.dat").arg(n);
            // Served in part, then held: the transfer is under way when it is paused.
            files.on(path, [&contents](const HttpTestServer::Request& request) {
                return HttpTestServer::fileReply(request, contents, "\"r1\"", 100'000);
            });
            auto message = receivedFile(QStringLiteral("报表%1.dat").arg(n), contents, n);
            ++n;
            message->fileurl = files.url(path).toString();
            WQReceivedFilesVC* screen = showReceivedFile(message);
            RVFileToolBarView* bar = screen->toolView();
            bar->operateBtnClicked(bar->downBtn());
            // Progress must have been seen before the pause, so that there is a first part for the
            // failed resume to remove.
            ASSERT_TRUE(waitFor([&] { return bar->progressView()->value() > 0; }));
            bar->operateBtnClicked(bar->closeBtn());
            // What came so far, and where it ends.
            ASSERT_TRUE(waitFor([&] { return QDir(incomplete).entryList(QDir::Files).size() == 2; }))
                << "the paused download keeps what it has";

            // Starts as an error page with the row's status. A redirect then gets its Location
            // header and loses the body.
            HttpTestServer::Reply answer{row.status, {}, "<html>no</html>"};
            if (row.status == 302) {
                answer.headers = {
                    {"Location", row.location.isEmpty() ? files.url(path).toEncoded() : row.location}};
                answer.body.clear();
            }
            // Replaces the handler of the same path while the download is paused, so the resumed
            // request is the first to meet the new answer. The reply is captured by copy because
            // the handler stays set after this round's variables are gone.
            files.on(path, [answer](const HttpTestServer::Request&) { return answer; });
            ASSERT_EQ(bar->downBtn()->title(), "恢复下载");
            bar->operateBtnClicked(bar->downBtn());
            // The bar leaves the paused state within the click. Without this check, the wait below
            // could be met by the pause from before the resume.
            ASSERT_EQ(bar->barStatus(), RVFileToolBarView::kDownloading);
            const ProgressHUD* hud = nullptr;
            ASSERT_TRUE(waitFor([&] {
                hud = ProgressHUD::HUDForView(screen->view());
                // A row with a text waits for the overlay as well as the state, since one may come
                // before the other. A row without a text waits for the state alone.
                return (hud || row.text.isEmpty()) && bar->barStatus() == RVFileToolBarView::kPaused;
            }));
            if (row.text.isEmpty()) {
                EXPECT_EQ(hud, nullptr) << "an error status says nothing";
            } else {
                ASSERT_NE(hud, nullptr);
                const QString said = hud->label()->text() + hud->detailsLabel()->text();
                EXPECT_TRUE(said.contains(row.text)) << said.toStdString();
            }
            EXPECT_EQ(bar->downBtn()->title(), "恢复下载");
            EXPECT_TRUE(bar->downBtn()->isEnabled());
            // Both files the pause had left must be gone, although the button still offers to
            // resume: the next attempt would start from the beginning.
            EXPECT_FALSE(QFile::exists(screen->mTempPath()));
            EXPECT_TRUE(QDir(incomplete).entryList(QDir::Files).isEmpty());
            EXPECT_TRUE(screen->mFilePath().isEmpty());
            Clock::advance(0.3); // the overlay's fade-in
            processEvents();
            saveScreenshot(window.get(), QStringLiteral("files-received-%1-%2").arg(row.shot, profile.name));
            window.reset();
        }
    }
    // The last round leaves the smaller phone's profile set for the whole process, so the usual
    // one is put back.
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}
