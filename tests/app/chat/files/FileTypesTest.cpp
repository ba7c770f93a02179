// The file-type table and the file info block that the file bubbles and the files screens share.
#include "RVFileInfoView.h"
#include "RVFileTypeHelper.h"
#include "TestSupport.h"

#include <QFontMetrics>
#include <QLabel>

#include <gtest/gtest.h>

using namespace testing_support;

// The group tested earlier wins, not the last suffix: "notes.txt.pdf" gives 1 like other text,
// although "SCAN.PDF" gives 10. Upper and lower case count the same, and a name that matches
// nothing, the empty one included, gives 0.
TEST(FileTypes, NamesClassifyBySubstringInGroupOrder) {
    struct Case {
        const char* name;
        unsigned type;
        const char* icon;
    };
    for (const Case& c :
         {Case{"SCAN.PDF", 10, "file_type_pdf"}, Case{"Clip.MOV", 13, "file_type_video"},
          Case{"photo.logo.png", 1, "file_type_txt"}, Case{"archive.tar.gz", 0, "file_type_unknow"},
          Case{"README", 0, "file_type_unknow"}, Case{"", 0, "file_type_unknow"},
          Case{"song.mp3.mp4", 7, "file_type_music"}, Case{"notes.txt.pdf", 1, "file_type_txt"},
          Case{"report.pdf.zip", 10, "file_type_pdf"}, Case{"a.docx", 9, "file_type_word"},
          Case{"slides.pptx", 3, "file_type_ppt"}, Case{"t.xlsx", 5, "file_type_excel"},
          Case{"x.rar", 11, "file_type_rar"}, Case{"pic.JPEG", 2, "file_type_pic"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RVFileTypeHelper::matchFiletypeWithName(QString::fromUtf8(c.name)), c.type);
        EXPECT_EQ(RVFileTypeHelper::imageNameWithFiletype(c.type), QString::fromUtf8(c.icon));
        // Unknown names get a picture too, so a bubble has an icon to draw in each of these cases.
        EXPECT_FALSE(RVFileTypeHelper::matchImageWithName(QString::fromUtf8(c.name)).isNull());
    }
    // Numbers without an icon of their own, inside the range of types or far beyond it, fall back
    // to the icon that type 0 has.
    for (unsigned unknown : {8u, 14u, 99u}) {
        EXPECT_EQ(RVFileTypeHelper::imageNameWithFiletype(unknown), "file_type_unknow");
    }
}

TEST(FileTypes, TheInfoViewGrowsWithALongNameAndKeepsTheSizeBelowIt) {
    RVFileInfoView view;
    view.configIconName(RVFileTypeHelper::matchImageWithName("a.pdf"), "a.pdf", "1.00KB");
    // The height of a one-word name, kept as the baseline for the long one at the same width.
    const int shortHeight = view.heightForWidth(345);
    view.configIconName(RVFileTypeHelper::matchImageWithName("a.pdf"),
                        QString("很长的文件名").repeated(12) + ".pdf", "1.00KB");
    // heightForWidth only answers a question, so the view has to be given that height before the
    // labels can be measured.
    view.resize(345, view.heightForWidth(345));
    view.show();
    processEvents();
    EXPECT_GT(view.height(), shortHeight);
    // QRect::bottom() is the last row inside, one less than the edge: a label at y 10 and 40 high
    // has bottom 49 and ends at 50. Hence the + 1 here and below.
    EXPECT_EQ(view.sizeLabel()->y(), view.nameLabel()->geometry().bottom() + 1 + RVFileInfoView::kSizeTop);
    EXPECT_EQ(view.sizeLabel()->geometry().bottom() + 1, view.height());

    // A name without spaces wraps anywhere rather than running out of the view on one line.
    const QString unbroken = QStringLiteral("quarterly_report_final_version_2026_reviewed_by_finance.xlsx");
    view.configIconName(RVFileTypeHelper::matchImageWithName(unbroken), unbroken, "1.00KB");
    view.resize(345, view.heightForWidth(345));
    processEvents();
    const QFontMetrics metrics(view.nameLabel()->font());
    // Proves the name is really too wide for one line; otherwise the two-line check below would
    // say nothing about wrapping.
    EXPECT_GT(metrics.horizontalAdvance(unbroken), view.nameLabel()->width());
    EXPECT_GE(view.nameLabel()->height(), 2 * metrics.lineSpacing());
    saveScreenshot(&view, QStringLiteral("file-info-long-name"));
}
