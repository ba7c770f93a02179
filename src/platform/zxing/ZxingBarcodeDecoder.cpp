// The code reading module's entry: the one object through which the program reaches zxing-cpp.
// "Zxing" names its class apart from the program's CaptureMetadataOutput.
#include "BarcodeDecoder.h"
#include "ProgramModule.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <vector>

namespace {

namespace T = CaptureMetadataObjectType;

struct TypeFormat {
    const QString* type;
    ZXing::BarcodeFormat format;
};

// Code 39 Mod 43 is read as Code 39, ITF-14 and Interleaved 2 of 5 are both ITF, and a UPC-A is
// reported as the EAN-13 it also is, as the phone's camera does.
const std::vector<TypeFormat>& typeFormats() {
    static const std::vector<TypeFormat> table{
        {&T::kQRCode, ZXing::BarcodeFormat::QRCode},   {&T::kUPCE, ZXing::BarcodeFormat::UPCE},
        {&T::kCode39, ZXing::BarcodeFormat::Code39},   {&T::kCode39Mod43, ZXing::BarcodeFormat::Code39},
        {&T::kEAN13, ZXing::BarcodeFormat::EAN13},     {&T::kEAN13, ZXing::BarcodeFormat::UPCA},
        {&T::kEAN8, ZXing::BarcodeFormat::EAN8},       {&T::kCode93, ZXing::BarcodeFormat::Code93},
        {&T::kCode128, ZXing::BarcodeFormat::Code128}, {&T::kPDF417, ZXing::BarcodeFormat::PDF417},
        {&T::kAztec, ZXing::BarcodeFormat::Aztec},     {&T::kInterleaved2of5, ZXing::BarcodeFormat::ITF},
        {&T::kITF14, ZXing::BarcodeFormat::ITF},       {&T::kDataMatrix, ZXing::BarcodeFormat::DataMatrix},
    };
    return table;
}

// The type a read code is reported as: the first chosen type of its format.
QString typeOf(ZXing::BarcodeFormat format, const QString& text, const QStringList& types) {
    for (const auto& row : typeFormats()) {
        if (row.format != format || !types.contains(*row.type)) {
            continue;
        }
        if (*row.type == T::kITF14 && text.size() != 14 && types.contains(T::kInterleaved2of5)) {
            continue;
        }
        return *row.type;
    }
    return {};
}

// Stateless: every call reads with its own objects.
class ZxingBarcodeDecoder final : public BarcodeDecoder {
public:
    QList<CaptureMetadataObject> readCodes(const QImage& grey, const QStringList& types) override {
        ZXing::BarcodeFormats formats;
        for (const auto& row : typeFormats()) {
            if (types.contains(*row.type)) {
                formats |= row.format;
            }
        }
        if (grey.isNull() || grey.format() != QImage::Format_Grayscale8 || formats.empty()) {
            return {};
        }
        ZXing::DecodeHints hints;
        hints.setFormats(formats);
        hints.setTryHarder(true);
        hints.setTryRotate(true);
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        QList<CaptureMetadataObject> objects;
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (!result.isValid()) {
                continue;
            }
            const QString text = QString::fromStdString(result.text());
            const QString type = typeOf(result.format(), text, types);
            if (!type.isEmpty()) {
                objects.append({type, true, text});
            }
        }
        return objects;
    }
};

} // namespace

LANXU_MODULE_ENTRY {
    static ZxingBarcodeDecoder decoder;
    return static_cast<BarcodeDecoder*>(&decoder);
}
