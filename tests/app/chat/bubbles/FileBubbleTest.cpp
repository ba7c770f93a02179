/*
 * Checks how file names turn into types and icons, and what a file row shows for its name, size,
 * state and upload. The rows are bound to messages from one helper, whose status and file address
 * choose the state. The upload test then moves a row on with setProgress, by configuring it again
 * after a status change, and by reusing it for another message. In the rows here status 0 stands
 * for sent, 1 for failed, 2 for sending and 3 for queued when the file is mine.
 */
#include "MediaBubbleFixture.h"

#include "ImageAssets.h"
#include "RVChatCache.h"
#include "RVFileManagerHelper.h"
#include "RVFileTypeHelper.h"
#include "UIImageView.h"
#include "WQMessageOfFileCell.h"
#include "WQStretchableImageView.h"
#include "WQUploadProgressView.h"

#include <QLabel>

using namespace bubbles_test;
using testing_support::processEvents;

namespace {

// The default status 0 without a file address reads as sent for my file and as not downloaded for
// someone else's. The size of 1024 shows as "1.00KB".
Message fileMessage(bool mine, const QString& name, quint64 status = 0, const QString& fileurl = {}) {
    auto m = message(6, mine);
    m->filename = name;
    m->filesize = 1024;
    m->status = status;
    m->fileurl = fileurl;
    return m;
}

} // namespace

class FileBubbleTest : public BubbleTest {};

TEST(FileTypeHelperTest, NamesGiveTypesAndTypesGiveIcons) {
    struct TypeCase {
        const char* name;
        quint32 type;
        const char* icon;
    };
    // Letter case does not matter: "notes.TXT" is type 1. "server.log.png" is type 1 too and not
    // 2, so the text types win over pictures when a name holds both.
    const TypeCase cases[] = {
        {"notes.TXT", 1, "file_type_txt"},      {"server.log.png", 1, "file_type_txt"},
        {"photo.JPEG", 2, "file_type_pic"},     {"slides.pptx", 3, "file_type_ppt"},
        {"logo.eps", 4, "file_type_eps"},       {"sheet.xlsx", 5, "file_type_excel"},
        {"setup.exe", 6, "file_type_exe"},      {"song.amr", 7, "file_type_music"},
        {"contract.docx", 9, "file_type_word"}, {"manual.pdf", 10, "file_type_pdf"},
        {"pack.rar", 11, "file_type_rar"},      {"pack.zip", 12, "file_type_zip"},
        {"clip.3gp", 13, "file_type_video"},    {"readme", 0, "file_type_unknow"},
        {"a.docs.pdf", 9, "file_type_word"}, // a substring search, not the ending
    };
    for (const TypeCase& c : cases) {
        const quint32 type = RVFileTypeHelper::matchFiletypeWithName(QString::fromUtf8(c.name));
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(RVFileTypeHelper::imageNameWithFiletype(type), c.icon) << c.name;
        // A name without a matching picture would pass the check above, so the asset itself is
        // looked up as well.
        EXPECT_TRUE(ImageAssets::contains(QString::fromLatin1(c.icon))) << c.icon;
    }
    // No name in the table leads to 8 or 14; numbers without an icon of their own get the same one
    // as type 0.
    EXPECT_EQ(RVFileTypeHelper::imageNameWithFiletype(8), "file_type_unknow");
    EXPECT_EQ(RVFileTypeHelper::imageNameWithFiletype(14), "file_type_unknow");
}

TEST_F(FileBubbleTest, CardShowsIconNameSizeAndState) {
    struct CardCase {
        const char* what;
        Message m;
        QString size;
        QString state;
    };
    auto bytes = [](Message m, qint64 size) {
        m->filesize = size;
        return m;
    };
    // The sizes sit on the unit borders: 1023 is still in bytes, 1024 is the first in KB, and
    // 1048576, which is 1024 * 1024, is the first in M.
    const CardCase cases[] = {
        {"my pdf, sent", bytes(fileMessage(true, "报价单.pdf"), 1023), "1023B", "发送成功"},
        {"my file, failed", bytes(fileMessage(true, "a.doc", 1), 1024), "1.00KB", "发送失败"},
        {"someone's file not downloaded", bytes(fileMessage(false, "b.zip"), 1048576), "1.00M", "未下载"},
        {"a picture file has no state", fileMessage(false, "photo.jpg"), "1.00KB", ""},
    };
    for (const CardCase& c : cases) {
        auto cell = boundRow<WQMessageOfFileCell>(c.m);
        // Lets pending layout run before sizes and positions are read.
        processEvents();
        EXPECT_EQ(cell->sizeLabel()->text(), c.size) << c.what;
        EXPECT_EQ(cell->statusLabel()->text(), c.state) << c.what;
        EXPECT_EQ(cell->titleLabel()->text(), c.m->filename) << c.what;
        EXPECT_EQ(cell->messageBackgroudView()->size(), QSize(200, 60)) << c.what;
        const int iconInset = cell->typeImageView()->x();
        EXPECT_EQ(iconInset, c.m->isMyMsg ? 9 : 12) << c.what;
    }
    // A picture file shows its cached picture in the icon view.
    auto picture = fileMessage(false, "photo.jpg");
    // The picture has to be on disk before the row is bound, because the image is read straight
    // after binding.
    writePicture(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename("photo.jpg"), Qt::yellow);
    auto cell = boundRow<WQMessageOfFileCell>(picture);
    EXPECT_EQ(cell->typeImageView()->image().pixelColor(1, 1), QColor(Qt::yellow));
    // Binding also leaves a thumbnail in the chat cache, filed under the message's guid.
    EXPECT_FALSE(RVChatCache::shared().thumbnailForCell(picture->guid).isNull());
}

TEST_F(FileBubbleTest, AFileOnItsWayShowsABarThatOnlyGrows) {
    auto queued = fileMessage(true, "plan.pdf", 3);
    auto cell = boundRow<WQMessageOfFileCell>(queued);
    processEvents();
    // Stops the test here if there is no bar, since the next line follows the pointer.
    ASSERT_NE(cell->uploadProgressViewIfMade(), nullptr);
    EXPECT_FLOAT_EQ(cell->uploadProgressViewIfMade()->progress(), 0);
    EXPECT_EQ(cell->iconLift(), 3) << "waiting for its turn: the icon sits 3 higher";
    // The point 22 below the icon's top is compared with the card's middle. On the 60 high card
    // that is 60 / 2 - 3 = 27, so the icon starts at 5 instead of 8.
    EXPECT_EQ(cell->typeImageView()->y() + 22, cell->messageBackgroudView()->height() / 2 - 3);
    EXPECT_EQ(cell->sendStatusLabelIfMade()->text(), "排队");
    EXPECT_EQ(cell->statusLabel()->text(), "排队中");

    cell->setProgress(0.3, true);
    // A lower value after a higher one is ignored: the bar stays at 0.3 and the text at 30%.
    cell->setProgress(0.2, true);
    EXPECT_FLOAT_EQ(cell->uploadProgressViewIfMade()->progress(), 0.3f);
    EXPECT_EQ(cell->statusLabel()->text(), "30%") << "how far its upload is";

    // With a file address already there and status still 2, the bar stands at 0.99 and not at 1,
    // and the text gives the state instead of a percentage.
    auto uploaded = fileMessage(true, "plan.pdf", 2, QStringLiteral("http://127.0.0.1:1/files/plan.pdf"));
    auto sending = boundRow<WQMessageOfFileCell>(uploaded);
    EXPECT_FLOAT_EQ(sending->uploadProgressViewIfMade()->progress(), 0.99f);
    EXPECT_EQ(sending->iconLift(), 0);
    EXPECT_EQ(sending->sendStatusLabelIfMade()->text(), "发送中");
    EXPECT_EQ(sending->statusLabel()->text(), "发送中");

    // Sent: bar and label go, the icon is centred again.
    queued->status = 0;
    cell->configChateMessageCell(queued, IndexPath::forRow(0, 0), 1, false);
    processEvents();
    EXPECT_EQ(cell->uploadProgressViewIfMade(), nullptr);
    EXPECT_EQ(cell->sendStatusLabelIfMade(), nullptr);
    EXPECT_EQ(cell->iconLift(), 0);
    EXPECT_EQ(cell->statusLabel()->text(), "发送成功");

    // A row reused for someone else's file shows neither.
    sending->prepareForReuse();
    sending->configChateMessageCell(fileMessage(false, "b.zip"), IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(sending->uploadProgressViewIfMade(), nullptr);
    EXPECT_EQ(sending->sendStatusLabelIfMade(), nullptr);
}
