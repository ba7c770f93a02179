#include "FuzzEntry.h"

#include "WQMessageSegments.h"
#include "WQMessageUtility.h"

#include <cmath>

// A message content as a peer may send it, read by every reader of the segment format.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString content = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<WQMessageSplitItem> items = WQMessageSegments::parse(content);
    (void)WQMessageSegments::segmentObjects(content);
    (void)WQMessageUtility::imageJsonDataParserSize(content);
    (void)WQMessageUtility::exchangeMessageContentWithDeleteApplyMsg(content);
    // Bubble sizes are numbers a layout can use, whatever the dimensions said.
    for (const QStringList& size : {WQMessageUtility::calculateCellImageSizeWithSizeContent(content),
                                    WQMessageUtility::calculateCellVideoSizeWithContent(content)}) {
        FUZZ_CHECK(size.size() == 2);
        for (const QString& dimension : size) {
            bool ok = false;
            const double value = dimension.toDouble(&ok);
            FUZZ_CHECK(ok && std::isfinite(value));
        }
    }

    // Written back, the pieces read as the same pieces: what the composer writes is what the
    // bubbles show.
    const QString written = WQMessageSegments::join(items);
    FUZZ_CHECK(WQMessageSegments::join(WQMessageSegments::parse(written)) == written);
    return 0;
}
