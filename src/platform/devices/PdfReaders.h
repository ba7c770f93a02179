#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

// The interface of the PDF module (liblanxu_pdf.so: Qt Pdf), which the program opens on the first
// PDF it shows (PdfModule). Both sides are built from this header. Objects it makes are destroyed
// through their virtual destructors, inside it.

// One loaded document; used by the thread that opened it.
class PdfDocumentReader {
public:
    virtual ~PdfDocumentReader() = default;
    [[nodiscard]] virtual int pageCount() const = 0;
    // The page's size in points; empty for a page that is not there.
    [[nodiscard]] virtual QSizeF pagePointSize(int page) const = 0;
    // The page drawn into an image of this size; null when it cannot be drawn.
    [[nodiscard]] virtual QImage render(int page, QSize imageSize) = 0;
    // The page's text in reading order; empty for a page with none or not there.
    [[nodiscard]] virtual QString pageText(int page) = 0;
};

// The module's calls.
class PdfReaders {
public:
    // The document in the file, or nullptr when it does not load.
    virtual std::unique_ptr<PdfDocumentReader> open(const QString& path) = 0;

protected:
    ~PdfReaders() = default; // the module's one object lives as long as the process
};
