#pragma once

#include "CaptureMetadataOutput.h"

#include <QImage>
#include <QList>
#include <QStringList>

// The interface of the code reading module (liblanxu_zxing.so: zxing-cpp), which the program
// opens on the first frame or picture it reads for codes (CaptureMetadataOutput). Both sides are
// built from this header; the module uses the plain types of CaptureMetadataOutput.h only,
// never its class's functions.
class BarcodeDecoder {
public:
    // The codes of the given types (CaptureMetadataObjectType) in an 8-bit grey picture; types
    // it does not read are left out. Any thread, several at once.
    virtual QList<CaptureMetadataObject> readCodes(const QImage& grey, const QStringList& types) = 0;

protected:
    ~BarcodeDecoder() = default; // the module's one object lives as long as the process
};
