// Office documents in the document preview, through LibreOffice's converter: Word, Excel and
// PowerPoint files that the test makes itself (flat OpenDocument files turned into .docx, .xlsx
// and .pptx by LibreOffice) show their text as PDF pages and open again at once from the kept PDF;
// a converter that hangs is stopped with its children at the time limit, as is one whose screen
// goes or whose client is killed outright; only its memory bound stops a converter, and the card
// says when it did; a file that is not of its kind or too large is refused before any child; the
// kept PDFs are bounded; a preview whose conversion another took starts it again when it shows;
// without the converter the card says what would show the document. PDF pages answer Home, End and Space and
// read their text.
#include "Clock.h"
#include "FilePreviewView.h"
#include "FileSizeText.h"
#include "OfficeDocumentConverter.h"
#include "OfficeFileSignature.h"
#include "Paths.h"
#include "PdfPagesView.h"
#include "TestOfficeFiles.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QProcess>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace testing_support;
using namespace test_office_files;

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
    if (!soffice.waitForFinished(kOfficePatienceMs)) {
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
        view.documentConverter().setTimeLimit(kOfficePatienceMs / 1000.0);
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
        ASSERT_TRUE(
            waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }, kOfficePatienceMs));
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
        bool convertedAgain = false;
        EXPECT_TRUE(waitFor([&] {
            convertedAgain = convertedAgain || reopened.documentConverter().isRunning();
            return reopened.kind() == FilePreviewView::Kind::Pdf;
        }));
        EXPECT_FALSE(convertedAgain) << "the office suite ran again for a document it had converted";

        // A screen reader gets the text of the page on screen, not only its number.
        if (fixture.format == "docx") {
            EXPECT_TRUE(view.pdfPages()->accessibleText().contains(fixture.text))
                << view.pdfPages()->accessibleText().toStdString();
            EXPECT_TRUE(view.pdfPages()->accessibleText().startsWith("第1页，共1页"));
        }
    }
    EXPECT_TRUE(QDir(Paths::caches() + "/DocumentPreviews").entryList({"work-*"}, QDir::Dirs).isEmpty());
}

// Their containers, as the suite writes them, pass the check of their kind; a .doc goes on to its
// pages.
TEST_F(DocumentPreview, WordExcelAndPowerPointFilesOfTheOlderFormatsAreTaken) {
    ASSERT_TRUE(OfficeDocumentConverter().isInstalled()) << "LibreOffice (soffice) is needed here";
    QTemporaryDir made;
    const QHash<QString, QString> older{{"docx", "doc"}, {"xlsx", "xls"}, {"pptx", "ppt"}};
    for (Fixture fixture : kFixtures) {
        fixture.format = older.value(fixture.format);
        SCOPED_TRACE(fixture.format.toStdString());
        const QString file = makeOfficeFile(made.path(), fixture);
        ASSERT_FALSE(file.isEmpty());
        QFile bytes(file);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        EXPECT_TRUE(OfficeFileSignature::matches(bytes, fixture.format));
        if (fixture.format != "doc") {
            continue;
        }
        FilePreviewView view;
        view.resize(375, 724);
        view.documentConverter().setTimeLimit(kOfficePatienceMs / 1000.0);
        view.setFilePath(file);
        ASSERT_TRUE(
            waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }, kOfficePatienceMs));
        ASSERT_EQ(view.kind(), FilePreviewView::Kind::Pdf) << view.cardText().toStdString();
        const QString pdf = view.documentConverter().cachedPdf(file);
        EXPECT_TRUE(pdfText(pdf, 0).simplified().contains(fixture.text)) << pdfText(pdf, 0).toStdString();
    }
}

TEST_F(DocumentPreview, AConverterThatHangsIsStoppedWithItsChildrenAtTheLimitOrWhenTheViewGoes) {
    VirtualTimeScope time;
    // The launcher's child sleeps, as the office program's own process would hang.
    FakeConverterOnPath fake("#!/bin/sh\n/bin/sleep 600 &\necho $! > \"${0%/*}/child-$$\"\nwait\n");
    auto childOf = [&](const QString& document) {
        writeFile(home.path() + "/" + document, minimalDocx(document.toUtf8()));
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
    EXPECT_EQ(view.cardText(), FilePreviewView::kTimedOutText);
    EXPECT_TRUE(waitFor([&] { return processGone(child); }));
    saveScreenshot(&view, "document-timed-out-x");

    // A view that goes takes its conversion with it.
    auto leaving = std::make_unique<FilePreviewView>();
    leaving->setFilePath(childOf("leaves.xlsx"));
    const qint64 second = waitChild();
    ASSERT_GT(second, 0);
    leaving.reset();
    EXPECT_TRUE(waitFor([&] { return processGone(second); }));

    // One at a time: a newer document takes the converter's place; the older waits, and starts
    // again when it shows.
    FilePreviewView older;
    older.setFilePath(childOf("older.pptx"));
    const qint64 third = waitChild();
    ASSERT_GT(third, 0);
    FilePreviewView newer;
    newer.setFilePath(childOf("newer.pptx"));
    const qint64 fourth = waitChild();
    ASSERT_GT(fourth, 0);
    EXPECT_TRUE(waitFor([&] { return processGone(third); }));
    EXPECT_EQ(older.kind(), FilePreviewView::Kind::Converting);
    EXPECT_EQ(newer.kind(), FilePreviewView::Kind::Converting);
    EXPECT_FALSE(older.documentConverter().isRunning());
    older.show();
    const qint64 fifth = waitChild();
    ASSERT_GT(fifth, 0);
    EXPECT_TRUE(older.documentConverter().isRunning());
    EXPECT_TRUE(waitFor([&] { return processGone(fourth); }));
    EXPECT_EQ(newer.kind(), FilePreviewView::Kind::Converting);
}

TEST_F(DocumentPreview, WithoutTheConverterTheCardSaysWhatWouldShowTheDocument) {
    FakeConverterOnPath nothing({});
    FilePreviewView view;
    view.resize(375, 724);
    view.show();
    writeFile(home.path() + "/合同.docx", minimalDocx());
    view.setFilePath(home.path() + "/合同.docx");
    ASSERT_TRUE(waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }));
    EXPECT_EQ(view.kind(), FilePreviewView::Kind::Card);
    EXPECT_EQ(view.cardText(), FilePreviewView::kNoPreviewText + "\n" + FilePreviewView::kNoOfficeSuiteText);
    saveScreenshot(&view, "document-no-office-suite-x");

    // What no library here opens keeps the plain card.
    writeFile(home.path() + "/movie.swf", "FWS");
    view.setFilePath(home.path() + "/movie.swf");
    EXPECT_EQ(view.cardText(), FilePreviewView::kNoPreviewText);
}

// A converter program that writes a PDF of our choosing, and says each time it runs; what it does
// first may come before.
QByteArray pdfWritingScript(const QByteArray& first = {}) {
    return "#!/bin/sh\n" + first +
           "/bin/touch \"${0%/*}/ran-$$\"\n"
           "out=\n"
           "while [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\n"
           "/bin/mkdir -p \"$out\" && /bin/cp \"${0%/*}/made.pdf\" \"$out/document.pdf\"\n";
}

// A PDF of pages, each saying which it is (in words: digits may come out of Qt's PDF without their
// text).
const QStringList kPageNames{"alpha", "bravo", "charlie", "delta", "echo"};

void writePagesPdf(const QString& path, int pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(24);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            writer.newPage();
        }
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 4), Qt::AlignCenter,
                         QStringLiteral("Page %1 of the manual").arg(kPageNames[page % kPageNames.size()]));
    }
}

int runsOf(const FakeConverterOnPath& fake) {
    return int(QDir(fake.path({})).entryList({"ran-*"}, QDir::Files).size());
}

TEST_F(DocumentPreview, FilesNotOfTheirKindOrTooLargeAreRefusedBeforeAnyChild) {
    FakeConverterOnPath fake(pdfWritingScript());
    writePagesPdf(fake.path("made.pdf"), 1);
    QByteArray random(100 * 1024, '\0');
    for (int i = 0; i < random.size(); ++i) {
        random[i] = char((i * 7919 + i / 3) & 0xFF);
    }
    struct Case {
        QString name;
        QByteArray bytes;
        QString card;
    };
    const QList<Case> cases{
        {"letter.doc", "<html><head><link rel=stylesheet href=\"http://127.0.0.1:9/s.css\"></head></html>",
         FilePreviewView::kNotItsKindText.arg("DOC")},
        {"memo.doc", compoundFile().left(8) + "<html><body><p>see attached</p></body></html>",
         FilePreviewView::kNotItsKindText.arg("DOC")},
        {"noise.docx", random, FilePreviewView::kNotItsKindText.arg("DOCX")},
        {"big.docx", minimalDocx(QByteArray(4096, 'x')),
         FilePreviewView::kTooLargeText.arg(fileSizeText(2048))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name.toStdString());
        writeFile(home.path() + "/" + test.name, test.bytes);
        FilePreviewView view;
        view.resize(375, 724);
        view.show();
        if (test.name == "big.docx") {
            view.documentConverter().setMaxDocumentSize(2048);
        }
        view.setFilePath(home.path() + "/" + test.name);
        ASSERT_TRUE(waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }));
        EXPECT_EQ(view.kind(), FilePreviewView::Kind::Card);
        EXPECT_EQ(view.cardText(), test.card);
        saveScreenshot(&view, "document-refused-" + QFileInfo(test.name).baseName() + "-x");
    }
    EXPECT_EQ(runsOf(fake), 0);

    // The same converter takes a real container of the kind.
    writeFile(home.path() + "/real.docx", minimalDocx());
    FilePreviewView view;
    view.setFilePath(home.path() + "/real.docx");
    ASSERT_TRUE(waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }));
    EXPECT_EQ(view.kind(), FilePreviewView::Kind::Pdf) << view.cardText().toStdString();
    EXPECT_EQ(runsOf(fake), 1);
}

TEST_F(DocumentPreview, TheKeptPdfsAreBoundedTheOldestUsedGoingFirst) {
    FakeConverterOnPath fake(pdfWritingScript());
    writePagesPdf(fake.path("made.pdf"), 1);
    const QString kept = Paths::caches() + "/DocumentPreviews";
    auto open = [&](const QString& name) {
        writeFile(home.path() + "/" + name, minimalDocx(name.toUtf8()));
        FilePreviewView view;
        view.documentConverter().setKeptLimits(1024 * 1024, 2);
        view.setFilePath(home.path() + "/" + name);
        EXPECT_TRUE(waitFor([&] { return view.kind() == FilePreviewView::Kind::Pdf; }));
        return view.documentConverter().cachedPdf(home.path() + "/" + name);
    };
    const QString first = open("first.docx");
    QTest::qWait(20); // file times a tick apart
    const QString second = open("second.docx");
    QTest::qWait(20);
    EXPECT_EQ(open("first.docx"), first); // used again: now the newest
    EXPECT_EQ(runsOf(fake), 2);
    QTest::qWait(20);
    open("third.docx");
    EXPECT_TRUE(waitFor([&] { return QDir(kept).entryList({"*.pdf"}, QDir::Files).size() == 2; }));
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
}

// Only the bound stops a converter: one that comes near it converts; one whose memory it refuses
// ends, and the card says why, however far below the bound it stood when it asked; one that fails
// otherwise, near the bound or not, is a document that cannot be shown.
TEST_F(DocumentPreview, TheMemoryBoundAloneStopsAConverterAndTheCardSaysWhenItDid) {
    constexpr quint64 kBound = 128ULL * 1024 * 1024;
    // Holding 119 MB (0.93 of the bound) for a second, as the office program holds a large
    // document's pictures while it writes their pages.
    const QByteArray nearTheBound =
        "{ /bin/echo; /bin/sleep 1; } | /bin/dd bs=116M count=1 iflag=fullblock of=/dev/null 2>/dev/null\n";
    const QByteArray sh = "#!/bin/sh\n";
    struct Case {
        const char* what;
        QByteArray script;
        FilePreviewView::Kind kind;
        QString card;
    };
    const QList<Case> cases{
        {"comes near its bound, then writes the PDF",
         pdfWritingScript(nearTheBound),
         FilePreviewView::Kind::Pdf,
         {}},
        {"grows until the bound refuses it", sh + "/bin/cat /dev/zero | /usr/bin/tail -c 200000000\n",
         FilePreviewView::Kind::Card, FilePreviewView::kOutOfMemoryText},
        {"asks at once for more than the bound", sh + "/bin/dd bs=200M count=1 if=/dev/zero of=/dev/null\n",
         FilePreviewView::Kind::Card, FilePreviewView::kOutOfMemoryText},
        {"comes near its bound, then fails otherwise", sh + nearTheBound + "exit 1\n",
         FilePreviewView::Kind::Card, FilePreviewView::kDocumentFailedText},
        {"fails at once", sh + "exit 1\n", FilePreviewView::Kind::Card, FilePreviewView::kDocumentFailedText},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        FakeConverterOnPath fake(test.script);
        writePagesPdf(fake.path("made.pdf"), 1);
        const QString document = home.path() + "/" + QString::number(qHash(QByteArray(test.what))) + ".docx";
        writeFile(document, minimalDocx(test.what));
        FilePreviewView view;
        view.resize(375, 724);
        view.documentConverter().setMemoryLimit(kBound);
        view.setFilePath(document);
        ASSERT_TRUE(waitFor([&] { return view.documentConverter().isRunning(); }));
        const qint64 child = view.documentConverter().childProcessId();
        ASSERT_TRUE(waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }, 30000));
        EXPECT_EQ(view.kind(), test.kind) << view.cardText().toStdString();
        EXPECT_EQ(view.cardText(), test.card);
        EXPECT_TRUE(waitFor([&] { return processGone(child); }));
        if (test.card == FilePreviewView::kOutOfMemoryText) {
            saveScreenshot(&view, "document-out-of-memory-x");
        }
    }
}

// A .docx of photos of 12000 by 9000 pixels (108 megapixels, as a phone's main camera takes),
// each under bytes of its own.
QByteArray photoDocument(int photos) {
    QImage image(12000, 9000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = qRgb(x * 255 / image.width(), y * 255 / image.height(), (x ^ y) & 0xFF);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    QList<QByteArray> copies;
    for (int i = 0; i < photos; ++i) {
        copies.append(jpegCopy(jpeg, i));
    }
    return photoDocx(copies);
}

// LibreOffice takes a large photo close to its bound (about 0.95 of it here) and converts it.
TEST_F(DocumentPreview, APhotoDocumentCloseToItsMemoryBoundConverts) {
    ASSERT_TRUE(OfficeDocumentConverter().isInstalled()) << "LibreOffice (soffice) is needed here";
    writeFile(home.path() + "/photo.docx", photoDocument(1));
    FilePreviewView view;
    view.resize(375, 724);
    view.documentConverter().setMemoryLimit(800ULL * 1024 * 1024);
    view.documentConverter().setTimeLimit(240); // a busy machine's share of a photo's decoding
    view.setFilePath(home.path() + "/photo.docx");
    ASSERT_TRUE(waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }, 250000));
    EXPECT_EQ(view.kind(), FilePreviewView::Kind::Pdf) << view.cardText().toStdString();
}

// Ten such photos (85 MB on a phone) under the default bound: minutes of a busy machine, and
// gigabytes of memory, so only with LANXU_HEAVY_TESTS=1 (docs/development.md).
TEST_F(DocumentPreview, TenLargePhotosConvertUnderTheDefaultBound) {
    if (qEnvironmentVariableIsEmpty("LANXU_HEAVY_TESTS")) {
        GTEST_SKIP() << "heavy: set LANXU_HEAVY_TESTS=1 to run it";
    }
    ASSERT_TRUE(OfficeDocumentConverter().isInstalled()) << "LibreOffice (soffice) is needed here";
    writeFile(home.path() + "/photos.docx", photoDocument(10));
    FilePreviewView view;
    view.resize(375, 724);
    view.documentConverter().setTimeLimit(1200);
    view.setFilePath(home.path() + "/photos.docx");
    ASSERT_TRUE(waitFor([&] { return view.kind() != FilePreviewView::Kind::Converting; }, 1250000));
    ASSERT_EQ(view.kind(), FilePreviewView::Kind::Pdf) << view.cardText().toStdString();
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(view.documentConverter().cachedPdf(home.path() + "/photos.docx")),
              QPdfDocument::Error::None);
    EXPECT_EQ(pdf.pageCount(), 10);
}

TEST_F(DocumentPreview, AKilledClientTakesItsConverterWithIt) {
    // The office launcher's own child is what a parent-death signal alone would leave behind.
    FakeConverterOnPath fake("#!/bin/sh\n/bin/sleep 600 &\necho $! > \"${0%/*}/grandchild\"\nwait\n");
    writeFile(home.path() + "/held.docx", minimalDocx());
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(CONVERTER_HOLDER,
                 {home.path() + "/held.docx", home.path() + "/child", home.path() + "/cache"});
    ASSERT_TRUE(client.waitForStarted());
    qint64 child = 0;
    qint64 grandchild = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            child = readFile(home.path() + "/child").toLongLong();
            grandchild = readFile(fake.path("grandchild")).trimmed().toLongLong();
            return child > 0 && grandchild > 0;
        },
        10000));
    EXPECT_FALSE(processGone(child));
    EXPECT_FALSE(processGone(grandchild));
    ::kill(pid_t(client.processId()), SIGKILL);
    ASSERT_TRUE(client.waitForFinished());
    EXPECT_TRUE(waitFor([&] { return processGone(child) && processGone(grandchild); }));
}

TEST_F(DocumentPreview, ALeftoverOnTheConvertersProfileIsStoppedAtStart) {
    const QString cache = home.path() + "/Library/Caches/DocumentPreviews";
    QDir().mkpath(cache + "/work-old1/out");
    writeFile(cache + "/work-old1/document.docx", "left");
    writeFile(cache + "/kept.pdf", "kept");
    const QString profile =
        "-env:UserInstallation=" + QUrl::fromLocalFile(cache + "/profile").toString(QUrl::FullyEncoded);
    // An office program of a client killed outright: not ours, in a group of its own, with a
    // child of its own; and a program of someone else's.
    ASSERT_TRUE(QProcess::startDetached(
        "/usr/bin/setsid", {"/bin/sh", "-c", "sleep 600 & echo $! > \"$0-child\"; echo $$ > \"$0\"; wait",
                            home.path() + "/stray", profile}));
    ASSERT_TRUE(
        QProcess::startDetached("/usr/bin/setsid", {"/bin/sh", "-c", "echo $$ > \"$1\"; exec /bin/sleep 600",
                                                    "sh", home.path() + "/other"}));
    qint64 stray = 0;
    qint64 strayChild = 0;
    qint64 other = 0;
    ASSERT_TRUE(waitFor([&] {
        stray = readFile(home.path() + "/stray").trimmed().toLongLong();
        strayChild = readFile(home.path() + "/stray-child").trimmed().toLongLong();
        other = readFile(home.path() + "/other").trimmed().toLongLong();
        return stray > 0 && strayChild > 0 && other > 0;
    }));
    OfficeDocumentConverter::clearLeftovers(cache);
    EXPECT_TRUE(waitFor([&] { return processGone(stray) && processGone(strayChild); }));
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(cache + "/work-old1"); }));
    EXPECT_TRUE(QFileInfo::exists(cache + "/kept.pdf"));
    EXPECT_FALSE(processGone(other));
    ::kill(pid_t(other), SIGKILL);
}

TEST_F(DocumentPreview, PdfPagesTurnWithHomeEndAndSpaceAndReadTheirText) {
    const QString pdf = home.path() + "/manual.pdf";
    writePagesPdf(pdf, 5);
    FilePreviewView view;
    view.resize(375, 724);
    view.show();
    view.setFilePath(pdf);
    ASSERT_EQ(view.kind(), FilePreviewView::Kind::Pdf);
    PdfPagesView* pages = view.pdfPages();
    pages->setFocus();
    processEvents();
    EXPECT_TRUE(pages->accessibleText().startsWith("第1页，共5页：Page alpha of the manual"))
        << pages->accessibleText().toStdString();

    QTest::keyClick(pages, Qt::Key_End);
    EXPECT_EQ(pages->currentPage(), 4);
    EXPECT_TRUE(pages->accessibleText().contains("Page echo of the manual"))
        << pages->accessibleText().toStdString();
    QTest::keyClick(pages, Qt::Key_Home);
    EXPECT_EQ(pages->currentPage(), 0);
    const int step = pages->verticalScrollBar()->pageStep();
    QTest::keyClick(pages, Qt::Key_Space);
    EXPECT_EQ(pages->verticalScrollBar()->value(), step);
    QTest::keyClick(pages, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(pages->verticalScrollBar()->value(), 0);
    QTest::keyClick(pages, Qt::Key_PageDown);
    EXPECT_EQ(pages->verticalScrollBar()->value(), step);
    expectAccessible(&view);
}

TEST_F(DocumentPreview, TheCardWritesTheSizeAsTheChatDoes) {
    writeFile(home.path() + "/movie.swf", QByteArray(4385, 'F'));
    FilePreviewView view;
    view.setFilePath(home.path() + "/movie.swf");
    const auto labels = view.findChildren<QLabel*>();
    const bool shown =
        std::any_of(labels.begin(), labels.end(), [](const QLabel* l) { return l->text() == "4.28KB"; });
    EXPECT_TRUE(shown);
    EXPECT_EQ(fileSizeText(4385), "4.28KB");
}

} // namespace
