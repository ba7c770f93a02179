// A Word document from customer service, as the whole client meets it: the platform server
// pushes the file message, the user taps the bubble, then "在线预览"; the file downloads and the
// preview shows the document's pages, converted by LibreOffice, with its text.
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "FilePreviewView.h"
#include "OfficeDocumentConverter.h"
#include "PdfPagesView.h"
#include "PlatformServer.h"
#include "QuickLookPreviewController.h"
#include "ServerContext.h"
#include "TestSupport.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "WQBaseMessageCell.h"
#include "WQMT_BaseChatController.h"
#include "WQReceivedFilesVC.h"
#include "WQScanFileVC.h"
#include "WQStretchableImageView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The same words go into the source document and are looked for in the converted PDF. They are
// pasted into the XML unescaped and compared as Latin-1, so keep them free of &, < and non-ASCII
// characters.
constexpr char kText[] = "Contract terms for the new season";

// A .docx made by LibreOffice from a flat OpenDocument text, into the server's files.
bool makeDocx(const QString& filesDir, const QString& name) {
    // Holds the source, the office profile and the converted file. The directory is deleted on
    // return, so the result has to be copied out before then.
    QTemporaryDir work;
    QFile flat(work.path() + "/terms.fodt");
    if (!flat.open(QIODevice::WriteOnly)) {
        return false;
    }
    flat.write(QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>)") +
               kText + "</text:p></office:text></office:body></office:document>\n");
    // Closing flushes the buffered text to disk; soffice is another process and would otherwise
    // read an empty or partial file.
    flat.close();
    QProcess soffice;
    // A profile of its own keeps this run apart from an soffice already open under the user's
    // default profile. The output takes the source's base name: terms.fodt becomes terms.docx in
    // the work directory.
    soffice.start(QStringLiteral("soffice"),
                  {"-env:UserInstallation=" + QUrl::fromLocalFile(work.path() + "/profile").toString(),
                   "--headless", "--norestore", "--convert-to", "docx", "--outdir", work.path(),
                   flat.fileName()});
    // False here means a timeout or a program that never started.
    if (!soffice.waitForFinished(testing_support::kOfficePatienceMs)) {
        soffice.kill();
        return false;
    }
    // QFile::copy does not create missing directories.
    QDir().mkpath(filesDir);
    // A conversion that wrote nothing also ends here as false, since there is no terms.docx to
    // copy. The copy never overwrites, so the name must be new in filesDir.
    return QFile::copy(work.path() + "/terms.docx", filesDir + "/" + name);
}

class OfficePreviewEndToEnd : public ShellFixture {};

TEST_F(OfficePreviewEndToEnd, AWordFileFromCustomerServicePreviewsItsPagesAfterItDownloads) {
    ASSERT_TRUE(OfficeDocumentConverter().isInstalled()) << "LibreOffice (soffice) is needed here";
    // The converter's time limit runs on the client's clock, which stands while the office suite
    // runs in real time: a busy machine cannot make the limit cut it short.
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    // The file has to exist before the push, whose "file" field carries this same name.
    ASSERT_TRUE(makeDocx(harness.server().context().filesDir, "terms.docx"));
    launchOnMessagesTab();
    const QString guid = harness
                             .post("push", {{"uid", kUid},
                                            {"from", kService},
                                            {"type", 6},
                                            {"file", "terms.docx"},
                                            {"filename", "合同条款.docx"}})
                             .value("guid")
                             .toString();
    // A reply without a guid reads as an empty string, and the row below could not be found by it.
    ASSERT_FALSE(guid.isEmpty());
    WQMT_BaseChatController* chat = openChatWith(kService);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return chat->conversation()->indexOfGuid(guid) >= 0; }, 30));
    const int row = chat->conversation()->indexOfGuid(guid);
    // The click needs a cell in view at its final place, so the row is scrolled without animation
    // and settled before the cell is fetched.
    chat->messageTableView()->scrollToRowAtIndexPath(IndexPath::forRow(row, 0),
                                                     UITableViewScrollPosition::Middle, false);
    settle();
    auto* cell = qobject_cast<WQBaseMessageCell*>(
        chat->messageTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell->messageBackgroudView(), Qt::LeftButton, {},
                      cell->messageBackgroudView()->rect().center());
    ASSERT_TRUE(advanceUntil(
        [&] { return dynamic_cast<WQReceivedFilesVC*>(messagesStack()->topViewController()); }, 5))
        << "top: " << messagesStack()->topViewController()->metaObject()->className();
    settle();
    auto* received = dynamic_cast<WQReceivedFilesVC*>(messagesStack()->topViewController());
    ASSERT_NE(received, nullptr);
    QPushButton* review = received->reviewBtn();
    ASSERT_TRUE(review->isVisible());
    EXPECT_EQ(review->text(), QStringLiteral("在线预览"));
    QTest::mouseClick(review, Qt::LeftButton);

    ASSERT_TRUE(
        advanceUntil([&] { return dynamic_cast<WQScanFileVC*>(messagesStack()->topViewController()); }, 30));
    auto* scan = dynamic_cast<WQScanFileVC*>(messagesStack()->topViewController());
    settle();
    ASSERT_NE(scan->previewVC(), nullptr);
    FilePreviewView* preview = scan->previewVC()->previewView();
    QWidget* window = messagesStack()->view()->window();
    // Waiting for the end of Converting, not for Pdf, lets a failed conversion stop the wait at
    // once; the next check then prints the card's text.
    ASSERT_TRUE(waitFor([&] { return preview->kind() != FilePreviewView::Kind::Converting; },
                        testing_support::kOfficePatienceMs));
    ASSERT_EQ(preview->kind(), FilePreviewView::Kind::Pdf) << preview->cardText().toStdString();
    settle();
    QPdfDocument pdf;
    // The converted file is opened apart from the view, so its text is checked independently of
    // what is drawn.
    ASSERT_EQ(pdf.load(preview->documentConverter().cachedPdf(scan->filepath())), QPdfDocument::Error::None);
    // Page numbers start at 0 here. simplified() turns line breaks into single spaces, so
    // "terms\nfor" still matches "terms for".
    EXPECT_TRUE(pdf.getAllText(0).text().simplified().contains(QLatin1String(kText)));
    // One short paragraph fills a single page, hence 1 of 1.
    EXPECT_EQ(preview->pdfPages()->pageIndicatorText(), "1 / 1");
    saveScreenshot(window, "e2e-office-preview-x");
}

} // namespace
