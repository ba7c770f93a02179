#pragma once

#include "PaintedAccessible.h"

#include <QColor>
#include <QSize>
#include <QWidget>

#include <functional>

// A row of page dots, the current one in its own colour. Tapping a dot (or its accessible
// press) asks for that page through the handler; the owner decides and sets currentPage.
class PageControl : public QWidget, public PaintedAccessibleSource {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    void setNumberOfPages(int pages);
    [[nodiscard]] int numberOfPages() const { return m_pages; }
    void setCurrentPage(int page);
    [[nodiscard]] int currentPage() const { return m_current; }
    void setPageIndicatorColor(const QColor& color);
    void setCurrentPageIndicatorColor(const QColor& color);
    [[nodiscard]] QColor currentPageIndicatorColor() const { return m_currentColor; }
    void setDotSize(QSize size);
    [[nodiscard]] QSize dotSize() const { return m_dotSize; }
    // With one page (or none) the control draws nothing.
    void setHidesForSinglePage(bool hides);
    void setPageRequestHandler(std::function<void(int page)> handler) { m_request = std::move(handler); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QRect dotRect(int page) const;

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::PageTabList; }
    [[nodiscard]] QString accessibleText() const override;
    // One page has nowhere to turn to: its dot is no control (no stop of its own).
    [[nodiscard]] int accessibleItemCount() const override { return m_pages > 1 ? m_pages : 0; }
    [[nodiscard]] Item accessibleItem(int index) const override;
    void accessiblePressItem(int index) override;

    static constexpr int kSpacing = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] bool isDrawn() const { return m_pages > 1 || (m_pages == 1 && !m_hidesForSinglePage); }

    std::function<void(int)> m_request;
    QColor m_color = QColor(255, 255, 255, 128);
    QColor m_currentColor = Qt::white;
    QSize m_dotSize = QSize(8, 8);
    int m_pages = 0;
    int m_current = 0;
    bool m_hidesForSinglePage = true;
};
