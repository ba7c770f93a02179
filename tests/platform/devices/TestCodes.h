#pragma once

#include <QImage>
#include <QString>

namespace testing_support {

// A QR code of the text, black on white with a quiet zone, size points square.
QImage qrCodeImage(const QString& text, int size);

} // namespace testing_support
