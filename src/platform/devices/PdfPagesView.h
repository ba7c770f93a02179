#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <QSizeF>

#include <map>
#include <memory>
#include <vector>

class PdfDocumentReader;

// The pages of a PDF one under the other, each as wide as the view, with the page number shown
// over them. The layout comes from the pages' sizes alone, so a document of any length scrolls
// from the start; only the pages on screen and a few either side are drawn and kept, so memory
// stays the same on page 1 and page 500. Main thread only.
class PdfPagesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Pages kept drawn above and below the ones on screen, so a short scroll finds them ready.
    static constexpr int kPagesAround = 2;
    static constexpr int kPageGap = 8;

    explicit PdfPagesView(std::unique_ptr<PdfDocumentReader> document, QWidget* parent = nullptr);
    ~PdfPagesView() override;

    [[nodiscard]] int pageCount() const { return int(m_pointSizes.size()); }
    // The page at the top of the view (from 0).
    [[nodiscard]] int currentPage() const;
    void scrollToPage(int page);
    // Where the page is, in the viewport's coordinates.
    [[nodiscard]] QRect pageRect(int page) const;
    // The pages held drawn now, in order.
    [[nodiscard]] QList<int> drawnPages() const;
    // The page number over the pages: "3 / 40".
    [[nodiscard]] QString pageIndicatorText() const;
    // What a screen reader gets besides the name: the page's number and its text, at most
    // kMaxPageText characters of it.
    [[nodiscard]] QString accessibleText() const { return accessibleDescription(); }

    static constexpr int kMaxPageText = 4000;

protected:
    // Home and End go to the first and last page; Space turns a screen on (with Shift, back).
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layOutPages();
    [[nodiscard]] int pageAt(int contentY) const;
    // The pages on screen, first and last.
    [[nodiscard]] std::pair<int, int> visiblePages() const;
    void drawPage(int page);
    // Drops the pages far from the screen and asks for the next missing one near it.
    void keepPagesNearScreen();
    void drawNextNearPage();
    void updateAccessibleText();

    std::unique_ptr<PdfDocumentReader> m_document;
    std::vector<QSizeF> m_pointSizes;
    std::vector<int> m_tops; // each page's top in the content, at m_pageWidth
    int m_pageWidth = 0;
    int m_contentHeight = 0;
    std::map<int, QImage> m_images; // page -> drawn at m_pageWidth
    bool m_drawQueued = false;
    int m_textPage = -1; // the page whose text the accessible description holds
};
