// The chooser Qt draws itself speaks the client's language in its list too: a folder's kind, a
// file's size and every date, not only its buttons.
#include "FileChooserFormats.h"
#include "QtTranslations.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace testing_support;

// Shows Qt's own file dialog on a temporary folder holding one subfolder and one small file, and
// reads the texts back from the model behind its detail list. The translations go in before the
// dialog is built, and the formats before it is shown. Because the list fills in the background,
// the test waits for the file's row before it compares kind, size, dates and headers.
TEST(FileChooserFormats, AFoldersKindAFilesSizeAndTheirDatesAreInTheClientsLanguage) {
    ASSERT_TRUE(QtTranslations::install());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDateTime when(QDate(2026, 12, 17), QTime(21, 25, 57));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("相册")));
    QFile note(folder.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("hi\n");
    // Flush before stamping the time: bytes still buffered would reach the disk at close() and
    // move the modification time to the present.
    ASSERT_TRUE(note.flush());
    ASSERT_TRUE(note.setFileTime(when, QFileDevice::FileModificationTime));
    note.close();

    QFileDialog chooser(nullptr, QStringLiteral("选择文件"), folder.path());
    // A native dialog would have no Qt tree view to find below.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setViewMode(QFileDialog::Detail);
    FileChooserFormats::install(&chooser);
    chooser.show();
    auto* list = chooser.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* model = list->model();
    // Gives the texts right of the name column for the row with that name, or an empty list while
    // there is no such row, which is what the wait below polls for.
    const auto cellsOf = [&](const QString& name) {
        QStringList cells;
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            if (model->index(row, 0, list->rootIndex()).data().toString() == name) {
                for (int column = 1; column < model->columnCount(list->rootIndex()); ++column) {
                    cells << model->index(row, column, list->rootIndex()).data().toString();
                }
            }
        }
        return cells;
    };
    // The model reads the folder on a thread of its own.
    ASSERT_TRUE(waitFor([&] { return !cellsOf(QStringLiteral("note.txt")).isEmpty(); }));

    // The short format drops the seconds, so 21:25:57 reads 21:25.
    const QString date = QLocale(QtTranslations::kClientLanguage).toString(when, QLocale::ShortFormat);
    EXPECT_EQ(date, QStringLiteral("2026/12/17 21:25")) << date.toStdString();
    const QStringList folderCells = cellsOf(QStringLiteral("相册"));
    ASSERT_EQ(folderCells.size(), 3);
    EXPECT_EQ(folderCells[0], QString());
    EXPECT_EQ(folderCells[1], QStringLiteral("文件夹"));
    // The test sets no time on the folder, so the expected date is read back from the disk.
    EXPECT_EQ(folderCells[2],
              QLocale().toString(QFileInfo(folder.filePath(QStringLiteral("相册"))).lastModified(),
                                 QLocale::ShortFormat));
    const QStringList fileCells = cellsOf(QStringLiteral("note.txt"));
    ASSERT_EQ(fileCells.size(), 3);
    // Two letters and a newline make the 3 bytes.
    EXPECT_EQ(fileCells[0], QStringLiteral("3 字节"));
    EXPECT_EQ(fileCells[2], date);
    // The kind comes from the desktop's type names, in the default locale's words.
    EXPECT_FALSE(fileCells[1].isEmpty());
    EXPECT_FALSE(fileCells[1].contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << fileCells[1].toStdString();
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column) {
        headers << model->headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("体积"), QStringLiteral("类型"),
                                    QStringLiteral("修改日期")}));
    saveScreenshot(&chooser, QStringLiteral("file-chooser-in-chinese"));
}
