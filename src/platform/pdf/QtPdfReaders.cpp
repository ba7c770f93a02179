// The PDF module's entry: the one object through which the program reaches Qt Pdf. Its classes
// carry a "QtPdf" prefix so that they are not taken for the program's PDF classes.
#include "PdfReaders.h"
#include "ProgramModule.h"

#include <QPdfDocument>
#include <QPdfSelection>

namespace {

class QtPdfDocumentReader final : public PdfDocumentReader {
public:
    [[nodiscard]] bool load(const QString& path) {
        return m_document.load(path) == QPdfDocument::Error::None;
    }
    [[nodiscard]] int pageCount() const override { return m_document.pageCount(); }
    [[nodiscard]] QSizeF pagePointSize(int page) const override { return m_document.pagePointSize(page); }
    [[nodiscard]] QImage render(int page, QSize imageSize) override {
        return m_document.render(page, imageSize);
    }
    [[nodiscard]] QString pageText(int page) override {
        return page >= 0 && page < m_document.pageCount() ? m_document.getAllText(page).text() : QString();
    }

private:
    QPdfDocument m_document;
};

// Stateless: every document is its own object.
class QtPdfReaders final : public PdfReaders {
public:
    std::unique_ptr<PdfDocumentReader> open(const QString& path) override {
        auto reader = std::make_unique<QtPdfDocumentReader>();
        if (!reader->load(path)) {
            return nullptr;
        }
        return reader;
    }
};

} // namespace

LANXU_MODULE_ENTRY {
    static QtPdfReaders readers;
    return static_cast<PdfReaders*>(&readers);
}
