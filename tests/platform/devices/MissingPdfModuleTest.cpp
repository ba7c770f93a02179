// The document preview on a machine where the PDF module cannot be opened. This program does not
// link Qt Pdf, and loads a Qt Pdf that has none of Qt Pdf's calls before anything asks for the
// module: the module then fails to open as it would beside an unfit Qt Pdf. The loader keeps
// that answer for the whole process.
#include "FilePreviewView.h"
#include "PdfModule.h"

#include "TestSupport.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

class MissingPdfModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(dlopen(UNFIT_QT_PDF, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
        ASSERT_EQ(PdfModule::readers(), nullptr) << "the PDF module opened after all";
    }

    testing_support::CapturedLog m_log; // from before the first call
    testing_support::TempHome m_home;
};

TEST_F(MissingPdfModule, APdfShowsTheDamagedCardOtherKindsStillPreviewAndTheReasonIsLoggedOnce) {
    const QString pdf = m_home.path() + QStringLiteral("/report.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("第一页"));
    }
    FilePreviewView view;
    view.resize(375, 600);
    for (int attempt = 0; attempt < 2; ++attempt) {
        view.setFilePath(pdf);
        EXPECT_EQ(view.kind(), FilePreviewView::Kind::Card);
        EXPECT_EQ(view.pageCount(), 0);
        const auto* reason = view.findChild<QLabel*>(QStringLiteral("reason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->text(), QStringLiteral("PDF 文件已损坏"));
    }

    const QString text = m_home.path() + QStringLiteral("/notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("收款记录");
    file.close();
    view.setFilePath(text);
    EXPECT_EQ(view.kind(), FilePreviewView::Kind::Text);
    EXPECT_EQ(view.text(), QStringLiteral("收款记录"));

    int moduleLines = 0;
    for (const QString& line : m_log.lines()) {
        moduleLines += line.contains(QLatin1String("lanxu_pdf")) ? 1 : 0;
    }
    EXPECT_EQ(moduleLines, 1) << m_log.lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace
