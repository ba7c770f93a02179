#pragma once

#include "IndexPath.h"

#include <optional>
#include <utility>
#include <vector>

// Vertical geometry of a table: where each header, row and footer starts, from plain heights.
// Rows are found by binary search over their cumulative tops, so a lookup costs log(rows).
class TableGeometry {
public:
    struct Section {
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowHeights;
    };

    void rebuild(double tableHeaderHeight, const std::vector<Section>& sections, double tableFooterHeight);
    void clear() { rebuild(0, {}, 0); }
    // Changes some row heights and moves everything below them.
    void setRowHeights(const std::vector<std::pair<IndexPath, double>>& heights);

    [[nodiscard]] int numberOfSections() const { return int(m_sections.size()); }
    [[nodiscard]] int numberOfRows(int section) const;
    [[nodiscard]] int totalRows() const { return int(m_rowTops.size()); }
    [[nodiscard]] bool contains(const IndexPath& path) const;

    [[nodiscard]] double rowTop(const IndexPath& path) const;
    [[nodiscard]] double rowHeight(const IndexPath& path) const;
    [[nodiscard]] double headerTop(int section) const { return m_sections[size_t(section)].top; }
    [[nodiscard]] double headerHeight(int section) const { return m_sections[size_t(section)].headerHeight; }
    [[nodiscard]] double footerTop(int section) const;
    [[nodiscard]] double footerHeight(int section) const { return m_sections[size_t(section)].footerHeight; }
    [[nodiscard]] double sectionBottom(int section) const;
    [[nodiscard]] double tableHeaderHeight() const { return m_tableHeaderHeight; }
    [[nodiscard]] double tableFooterTop() const { return m_tableFooterTop; }
    [[nodiscard]] double contentHeight() const { return m_contentHeight; }

    // The row whose span holds y (content coordinates), if any.
    [[nodiscard]] std::optional<IndexPath> rowAt(double y) const;
    // Rows that overlap [top, bottom), in order.
    [[nodiscard]] std::vector<IndexPath> rowsIn(double top, double bottom) const;
    // Sections that overlap [top, bottom), in order.
    [[nodiscard]] std::pair<int, int> sectionsIn(double top, double bottom) const;

    [[nodiscard]] int flatIndex(const IndexPath& path) const;
    [[nodiscard]] IndexPath pathForFlatIndex(int index) const;

private:
    struct SectionInfo {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        int firstRow = 0; // flat index
        int rowCount = 0;
    };

    std::vector<Section> m_input;
    double m_tableFooterHeight = 0;
    double m_tableHeaderHeight = 0;
    double m_tableFooterTop = 0;
    double m_contentHeight = 0;
    std::vector<SectionInfo> m_sections;
    std::vector<double> m_rowTops;
    std::vector<double> m_rowHeights;
    std::vector<int> m_rowSections;
};
