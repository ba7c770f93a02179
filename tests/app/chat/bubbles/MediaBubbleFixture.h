#pragma once

#include "BubbleTestFixture.h"

#include "IndexPath.h"
#include "WQTableViewCellUtility.h"

#include <QImage>
#include <QString>

#include <memory>

namespace bubbles_test {

// A row of the cell class laid out at the message's own row height and shown.
template <typename Cell> std::unique_ptr<Cell> boundRow(const Message& m, qint64 chatType = 1, int row = 0) {
    auto cell = std::make_unique<Cell>();
    cell->setGeometry(0, 0, DeviceProfile::current().screenWidth,
                      int(WQTableViewCellUtility::heightForRowWithMessage(*m, chatType)));
    cell->configChateMessageCell(m, IndexPath::forRow(row, 0), chatType, false);
    cell->show();
    testing_support::processEvents();
    return cell;
}

// A media message of a pixel size.
inline Message mediaMessage(quint64 type, bool mine, int width = 640, int height = 480) {
    auto m = message(type, mine);
    m->width = width;
    m->height = height;
    return m;
}

// A picture of one colour, saved as PNG at the path.
inline void writePicture(const QString& path, const QColor& colour, QSize size = {64, 48}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

} // namespace bubbles_test
