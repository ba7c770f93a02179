/*
 * Checks the GIF row of a chat: which source its picture comes from and how large it is drawn. The
 * tests start from one message builder and change only the fields that matter to them. Two of them
 * bind the message to a real row and read its views back, while the address test calls a static
 * method and needs no row.
 */
#include "MediaBubbleFixture.h"

#include "AnimatedImage.h"
#include "AnimatedImageView.h"
#include "RVFileManagerHelper.h"
#include "UIActivityIndicatorView.h"
#include "WQMessageOfGifImageCell.h"
#include "WQMessageUtility.h"
#include "WQStretchableImageView.h"

#include <QFile>

using namespace bubbles_test;
using testing_support::processEvents;

namespace {

// An animated face of the app's assets: 8 frames.
QByteArray animatedGif() {
    // A face that cannot be opened gives an empty array, which the first test catches by decoding
    // the data before it uses it.
    QFile face(QStringLiteral(":/lanxu/emoji/微笑.gif"));
    return face.open(QIODevice::ReadOnly) ? face.readAll() : QByteArray();
}

Message gifMessage(qint64 filesize) {
    auto m = mediaMessage(3, false, 300, 300);
    m->filename = QStringLiteral("dance.gif");
    m->fileurl = QStringLiteral("http://127.0.0.1:1/files/dance.gif");
    m->filesize = filesize;
    m->content = QStringLiteral("{\"msg\":\"300\"}.^|{\"msg\":\"300\"}.^|");
    return m;
}

} // namespace

class GifBubbleTest : public BubbleTest {};

TEST_F(GifBubbleTest, MyOwnGifPlaysFromItsFileWithoutTheNetwork) {
    ASSERT_TRUE(AnimatedImage::animatedImageWithGIFData(animatedGif())) << "the fixture is a GIF";
    const QString path = RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename("mine.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(animatedGif());
    // Closing flushes the bytes to disk, so the row bound below reads a complete file.
    file.close();

    auto m = gifMessage(90);
    m->isMyMsg = true;
    m->setFilepath(path);
    auto cell = boundRow<WQMessageOfGifImageCell>(m);
    ASSERT_NE(cell->gifImageView()->animatedImage(), nullptr);
    EXPECT_GT(cell->gifImageView()->animatedImage()->frameCount(), 1);
    EXPECT_EQ(cell->loadIndicatorViewIfMade(), nullptr) << "nothing goes over the network";

    cell->prepareForReuse();
    EXPECT_EQ(cell->gifImageView()->animatedImage(), nullptr);
    EXPECT_TRUE(cell->gifImageView()->image().isNull());
}

TEST_F(GifBubbleTest, BigGifsLoadTheirPreviewSmallOnesTheWholeFile) {
    struct UrlCase {
        qint64 filesize;
        QString expected;
    };
    const QString whole = QStringLiteral("http://127.0.0.1:1/files/dance.gif");
    const QString preview = WQMessageUtility::resizeGifImageWithUrl(whole);
    // If both addresses were equal, the cases below could not tell the preview from the whole
    // file.
    ASSERT_NE(preview, whole);
    // The limit itself counts as big: 1024 * 1024 bytes already gives the preview, 500'000 the
    // whole file.
    const UrlCase cases[] = {
        {2'000'000, preview},
        {1024 * 1024, preview},
        {500'000, whole},
    };
    for (const UrlCase& c : cases) {
        EXPECT_EQ(WQMessageOfGifImageCell::networkURLForMessage(*gifMessage(c.filesize)), c.expected)
            << c.filesize;
    }
    // A saved copy in the picture folder wins over the network.
    const QString saved = RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename("dance.gif");
    writePicture(saved, Qt::blue);
    // At 2'000'000 bytes the size rule alone would pick the preview, so this also proves that the
    // saved copy is looked up first.
    EXPECT_EQ(WQMessageOfGifImageCell::networkURLForMessage(*gifMessage(2'000'000)),
              QUrl::fromLocalFile(saved).toString());
}

TEST_F(GifBubbleTest, WidthAndHeightFollowOneRuleSoThePictureIsNotStretched) {
    // The content carries no size; the message's pixels say 300 x 300.
    auto m = gifMessage(500'000);
    m->content.clear();
    auto cell = boundRow<WQMessageOfGifImageCell>(m);
    processEvents();
    const QStringList size = WQMessageUtility::calculateCellVideoSizeWithMessage(*m);
    // The bubble is 10 wider than the picture, whose size comes as text and is cut to whole
    // pixels.
    EXPECT_EQ(cell->messageBackgroudView()->width(), int(size.value(0).toFloat()) + 10);
    const QSize picture = cell->msgImageView()->size();
    EXPECT_EQ(picture.width(), int(size.value(0).toFloat()));
    EXPECT_EQ(picture.height(), int(size.value(1).toFloat()));
    EXPECT_EQ(cell->msgImageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
}
