/*
 * Encodes text as a QR symbol with ZXing and copies the resulting bit matrix, module by module,
 * into a QImage.
 */
#include "TestCodes.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace testing_support {

QImage qrCodeImage(const QString& text, int size) {
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                      .setMargin(4)
                                      .setEncoding(ZXing::CharacterSet::UTF8)
                                      .encode(text.toUtf8().toStdString(), size, size);
    // Sized from the matrix rather than from the request, so the loops cover exactly the bits
    // there are.
    QImage image(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y) {
        for (int x = 0; x < bits.width(); ++x) {
            image.setPixel(x, y, bits.get(x, y) ? 0xFF000000 : 0xFFFFFFFF);
        }
    }
    return image;
}

} // namespace testing_support
