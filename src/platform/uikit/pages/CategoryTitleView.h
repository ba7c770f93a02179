#pragma once

#include "PaintedAccessible.h"
#include "UIScrollView.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class PagingListContainerView;

// The line under the selected title.
struct CategoryIndicatorLine {
    QColor color = Qt::red;
    double width = 20; // 0 or less: the title's width
    double height = 3;
    double cornerRadius = -1;  // negative: automatic (half the height)
    double verticalMargin = 0; // from the bar's bottom edge
};

// The bar of titles over a paging container. Titles scroll sideways when they do not fit; the
// selected one has its own colour and font. While the pages are dragged the two titles between
// which the offset lies blend their colours in proportion (when titleColorGradientEnabled) and
// the indicator moves between them. A tap on a title selects it and moves the pages.
class CategoryTitleView : public UIScrollView, public PaintedAccessibleSource {
    Q_OBJECT
public:
    explicit CategoryTitleView(QWidget* parent = nullptr);
    ~CategoryTitleView() override;

    void setTitles(const QStringList& titles);
    [[nodiscard]] const QStringList& titles() const { return m_titles; }
    void setCellSpacing(double spacing);
    // A fixed width for every title cell; 0 or less: each title's own width.
    void setCellWidth(double width);
    void setContentEdgeInsetLeft(double inset);
    void setContentEdgeInsetRight(double inset);
    void setAverageCellSpacingEnabled(bool on);
    void setTitleColor(const QColor& color);
    void setTitleSelectedColor(const QColor& color);
    void setTitleFont(const QFont& font);
    void setTitleSelectedFont(const QFont& font);
    void setTitleColorGradientEnabled(bool on) { m_gradient = on; }
    void setIndicators(const QList<CategoryIndicatorLine>& indicators);
    void setDefaultSelectedIndex(int index) { m_selected = index; }

    // The bar drives this container and follows its scrolling.
    void setListContainer(PagingListContainerView* container);
    // Called with the index whenever the selection changes (by tap or by paging).
    void setDidSelectHandler(std::function<void(int index, bool byTap)> handler) {
        m_didSelect = std::move(handler);
    }

    // Takes new titles; keeps the selection when it still exists.
    void reloadData();
    void selectItemAtIndex(int index);
    [[nodiscard]] int selectedIndex() const { return m_selected; }

    // What a title shows now (for blending while pages move).
    [[nodiscard]] QColor titleColorAt(int index) const;
    [[nodiscard]] QRectF titleFrame(int index) const; // content coordinates
    [[nodiscard]] QRectF indicatorFrame() const;      // content coordinates

    // The paging container reports its offset here.
    void contentScrollViewDidScroll(double offsetX, double pageWidth);

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::PageTabList; }
    [[nodiscard]] QString accessibleText() const override;
    [[nodiscard]] int accessibleItemCount() const override { return int(m_titles.size()); }
    [[nodiscard]] Item accessibleItem(int index) const override;
    void accessiblePressItem(int index) override { tapTitle(index); }

protected:
    void handleTap(QPointF contentPoint) override;
    void layoutSubviews() override;

private:
    class Canvas;
    friend class Canvas;

    void relayoutTitles();
    void paintTitles(QPainter* painter);
    void tapTitle(int index);
    void select(int index, bool byTap);
    void scrollSelectedToCenter(bool animated);

    Canvas* m_canvas;
    QPointer<PagingListContainerView> m_container;
    std::function<void(int, bool)> m_didSelect;
    QStringList m_titles;
    QList<QRectF> m_frames;
    QList<CategoryIndicatorLine> m_indicators;
    QColor m_titleColor = Qt::black;
    QColor m_selectedColor = Qt::red;
    QFont m_titleFont;
    QFont m_selectedFont;
    double m_spacing = 20;
    double m_cellWidth = 0;
    double m_insetLeft = 0;
    double m_insetRight = 0;
    // Where the pages are: an index with a fraction while they move.
    double m_position = 0;
    int m_selected = 0;
    bool m_average = true;
    bool m_gradient = false;
};
