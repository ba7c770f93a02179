// Office documents in the document preview, through LibreOffice's converter: Word, Excel and
// PowerPoint files that the test makes itself (flat OpenDocument files turned into .docx, .xlsx
// and .pptx by LibreOffice) show their text as PDF pages and open again at once from the kept PDF;
// a converter that hangs is stopped with its children at the time limit, as is one whose screen
// goes; without the converter the card says what would show the document.
#include "Clock.h"
#include "FilePreviewView.h"
#include "OfficeDocumentConverter.h"
#include "Paths.h"
#include "PdfPagesView.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_support;

namespace {

const QByteArray kFlatHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" )";

struct Fixture {
    QString flatName;
    QByteArray flatBody;
    QString format; // what LibreOffice makes of it
    QString text;   // what its page must say
};

const QList<Fixture> kFixtures{
    {"report.fodt",
     R"(office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>
<text:p>Quarterly report of the service</text:p></office:text></office:body></office:document>)",
     "docx", "Quarterly report of the service"},
    {"earnings.fods",
     R"(office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>
<table:table table:name="Sheet1"><table:table-row><table:table-cell office:value-type="string">
<text:p>Earnings by month</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>)",
     "xlsx", "Earnings by month"},
    {"launch.fodp",
     R"(office:mimetype="application/vnd.oasis.opendocument.presentation"><office:body><office:presentation>
<draw:page draw:name="page1"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm">
<draw:text-box><text:p>Launch plan slides</text:p></draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>)",
     "pptx", "Launch plan slides"},
};

// The office files, made by LibreOffice itself with a profile of the test's own; empty when it
// could not make one.
QString makeOfficeFile(const QString& dir, const Fixture& fixture) {
    const QString flat = dir + "/" + fixture.flatName;
    writeFile(flat, kFlatHead + fixture.flatBody);
    QProcess soffice;
    soffice.start(QStringLiteral("soffice"),
                  {"-env:UserInstallation=" + QUrl::fromLocalFile(dir + "/profile").toString(), "--headless",
                   "--norestore", "--convert-to", fixture.format, "--outdir", dir + "/made", flat});
    if (!soffice.waitForFinished(60000)) {
        soffice.kill();
        return {};
    }
    const QString made = dir + "/made/" + QFileInfo(flat).completeBaseName() + "." + fixture.format;
    return QFileInfo::exists(made) ? made : QString();
}

QString pdfText(const QString& path, int page) {
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) {
        return {};
    }
    return document.getAllText(page).text();
}

// Pixels clearly darker than the page's white within the rectangle: text that was drawn.
int darkPixels(const QImage& image, const QRect& rect) {
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom() && y < image.height(); ++y) {
        for (int x = rect.left(); x <= rect.right() && x < image.width(); ++x) {
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return dark;
}

// Gone, or a zombie nobody has reaped yet: either way it runs no more.
bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

// A converter program on PATH for as long as it lives, in place of the real one.
class FakeConverterOnPath {
public:
    explicit FakeConverterOnPath(const QByteArray& script) : m_oldPath(qgetenv("PATH")) {
        if (!script.isEmpty()) {
            const QString program = m_dir.path() + "/soffice";
            writeFile(program, script);
            QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~FakeConverterOnPath() { qputenv("PATH", m_oldPath); }
    [[nodiscard]] QString path(const QString& name) const { return m_dir.path() + "/" + name; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

class DocumentPreview : public ::testing::Test {
protected:
    void SetUp() override { UIAccessibility::install(); }
    void TearDown() override { processEvents(); }
    static void expectAccessible(QWidget* root) {
        EXPECT_TRUE(UIAccessibilityAudit::problems(root).isEmpty())
            << qPrintable(UIAccessibilityAudit::report(root));
    }
    TempHome home;
};

TEST_F(DocumentPreview, OfficeDocumentsShowTheirTextAsPagesAndOpenAgainAtOnce) {
    ASSERT_TRUE(OfficeDocumentConverter().isInstalled()) << "LibreOffice (soffice) is needed here";
    QTemporaryDir made;
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.format.toStdString());
        const QString file = makeOfficeFile(made.path(), fixture);
        ASSERT_FALSE(file.isEmpty());
        FilePreviewView view;
        view.resize(375, 724);
        view.show();
        view.setFilePath(file);
        ASSERT_EQ(view.kind(), FilePreviewView::Kind::Converting);
        const auto* busy = view.findChild<QProgressBar*>();
        ASSERT_NE(busy, nullptr);
        EXPECT_TRUE(busy->isVisible());
        EXPECT_EQ(busy->accessibleName(), FilePreviewView::kConvertingText);
        if (fixture.format == "docx") {
            saveScreenshot(&view, "document-converting-x");
            expectAccessible(&view);
        }
        ASSERT_TRUE(waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }, 60000));
        ASSERT_EQ(view.kind(), FilePreviewView::Kind::Pdf) << view.cardText().toStdString();
        ASSERT_NE(view.pdfPages(), nullptr);
        processEvents();

        // The page on screen is the document's, with its text drawn.
        const QString pdf = view.documentConverter().cachedPdf(file);
        ASSERT_TRUE(pdf.startsWith(Paths::caches())) << pdf.toStdString();
        EXPECT_TRUE(pdfText(pdf, 0).simplified().contains(fixture.text)) << pdfText(pdf, 0).toStdString();
        const QImage shot = view.grab().toImage();
        saveScreenshot(&view, "document-" + fixture.format + "-x");
        const QRect page = view.pdfPages()->pageRect(0).translated(view.pdfPages()->viewport()->pos());
        EXPECT_GT(darkPixels(shot, page), 50);
        expectAccessible(&view);

        // The same content under another name opens from the kept PDF, at once.
        const QString again = made.path() + "/again." + fixture.format;
        ASSERT_TRUE(QFile::copy(file, again));
        FilePreviewView reopened;
        reopened.resize(375, 724);
        reopened.setFilePath(again);
        EXPECT_EQ(reopened.kind(), FilePreviewView::Kind::Pdf);
    }
    EXPECT_TRUE(QDir(Paths::caches() + "/DocumentPreviews").entryList({"work-*"}, QDir::Dirs).isEmpty());
}

TEST_F(DocumentPreview, AConverterThatHangsIsStoppedWithItsChildrenAtTheLimitOrWhenTheViewGoes) {
    VirtualTimeScope time;
    // The launcher's child sleeps, as the office program's own process would hang.
    FakeConverterOnPath fake("#!/bin/sh\n/bin/sleep 600 &\necho $! > \"${0%/*}/child-$$\"\nwait\n");
    auto childOf = [&](const QString& document) {
        writeFile(home.path() + "/" + document, document.toUtf8());
        return home.path() + "/" + document;
    };
    auto waitChild = [&]() -> qint64 {
        qint64 pid = 0;
        waitFor(
            [&] {
                const QStringList started = QDir(fake.path({})).entryList({"child-*"}, QDir::Files);
                QFile file(started.isEmpty() ? QString() : fake.path(started.first()));
                pid = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
                return pid > 0;
            },
            10000);
        for (const QString& name : QDir(fake.path({})).entryList({"child-*"}, QDir::Files)) {
            QFile::remove(fake.path(name));
        }
        return pid;
    };

    FilePreviewView view;
    view.resize(375, 724);
    view.setFilePath(childOf("hangs.docx"));
    ASSERT_EQ(view.kind(), FilePreviewView::Kind::Converting);
    const qint64 child = waitChild();
    ASSERT_GT(child, 0);
    Clock::advance(OfficeDocumentConverter::kDefaultTimeLimit - 1);
    processEvents();
    EXPECT_EQ(view.kind(), FilePreviewView::Kind::Converting);
    EXPECT_FALSE(processGone(child));
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(view.kind(), FilePreviewView::Kind::Card);
    EXPECT_EQ(view.cardText(), FilePreviewView::kDocumentFailedText);
    EXPECT_TRUE(waitFor([&] { return processGone(child); }));
    saveScreenshot(&view, "document-timed-out-x");

    // A view that goes takes its conversion with it.
    auto leaving = std::make_unique<FilePreviewView>();
    leaving->setFilePath(childOf("leaves.xlsx"));
    const qint64 second = waitChild();
    ASSERT_GT(second, 0);
    leaving.reset();
    EXPECT_TRUE(waitFor([&] { return processGone(second); }));

    // One at a time: a newer document takes the converter's place, the older says it cannot show.
    FilePreviewView older;
    older.setFilePath(childOf("older.pptx"));
    const qint64 third = waitChild();
    FilePreviewView newer;
    newer.setFilePath(childOf("newer.pptx"));
    EXPECT_EQ(older.kind(), FilePreviewView::Kind::Card);
    EXPECT_EQ(newer.kind(), FilePreviewView::Kind::Converting);
    EXPECT_TRUE(waitFor([&] { return processGone(third); }));
}

TEST_F(DocumentPreview, WithoutTheConverterTheCardSaysWhatWouldShowTheDocument) {
    FakeConverterOnPath nothing({});
    FilePreviewView view;
    view.resize(375, 724);
    view.show();
    writeFile(home.path() + "/合同.docx", "PK\x03\x04 not much of a document");
    view.setFilePath(home.path() + "/合同.docx");
    EXPECT_EQ(view.kind(), FilePreviewView::Kind::Card);
    EXPECT_EQ(view.cardText(), FilePreviewView::kNoPreviewText + "\n" + FilePreviewView::kNoOfficeSuiteText);
    saveScreenshot(&view, "document-no-office-suite-x");

    // What no library here opens keeps the plain card.
    writeFile(home.path() + "/movie.swf", "FWS");
    view.setFilePath(home.path() + "/movie.swf");
    EXPECT_EQ(view.cardText(), FilePreviewView::kNoPreviewText);
}

} // namespace
