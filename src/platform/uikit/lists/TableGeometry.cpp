/*
 * Turns section and row heights into cumulative tops and answers position lookups from them.
 * rebuild() makes one pass downwards: table header, each section's header, rows and footer, then
 * the table footer. The rows of all sections lie in parallel arrays under one flat index, and each
 * section stores where its rows begin. setRowHeights() patches a copy of the last input and
 * rebuilds, so even one changed row costs a full pass.
 */
#include "TableGeometry.h"

#include <algorithm>

void TableGeometry::setRowHeights(const std::vector<std::pair<IndexPath, double>>& heights) {
    std::vector<Section> input = m_input;
    for (const auto& [path, height] : heights) {
        // Paths outside the table are ignored.
        if (contains(path)) {
            input[size_t(path.section)].rowHeights[size_t(path.row)] = height;
        }
    }
    rebuild(m_tableHeaderHeight, input, m_tableFooterHeight);
}

void TableGeometry::rebuild(double tableHeaderHeight, const std::vector<Section>& sections,
                            double tableFooterHeight) {
    if (&sections != &m_input) {
        m_input = sections;
    }
    m_tableFooterHeight = tableFooterHeight;
    m_tableHeaderHeight = tableHeaderHeight;
    m_sections.clear();
    m_rowTops.clear();
    m_rowHeights.clear();
    m_rowSections.clear();
    size_t total = 0;
    for (const Section& s : sections) {
        total += s.rowHeights.size();
    }
    m_rowTops.reserve(total);
    m_rowHeights.reserve(total);
    m_rowSections.reserve(total);
    double y = tableHeaderHeight;
    for (const Section& s : sections) {
        SectionInfo info;
        info.top = y;
        info.headerHeight = std::max(0.0, s.headerHeight);
        info.footerHeight = std::max(0.0, s.footerHeight);
        info.firstRow = int(m_rowTops.size());
        info.rowCount = int(s.rowHeights.size());
        y += info.headerHeight;
        for (double h : s.rowHeights) {
            // Negative heights count as 0, so row tops never decrease within the pass; the binary
            // searches rely on that order.
            const double height = std::max(0.0, h);
            m_rowTops.push_back(y);
            m_rowHeights.push_back(height);
            // The section is appended only after its rows, so the current size is its own index.
            m_rowSections.push_back(int(m_sections.size()));
            y += height;
        }
        y += info.footerHeight;
        m_sections.push_back(info);
    }
    m_tableFooterTop = y;
    m_contentHeight = y + std::max(0.0, tableFooterHeight);
}

int TableGeometry::numberOfRows(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    return m_sections[size_t(section)].rowCount;
}

bool TableGeometry::contains(const IndexPath& path) const {
    return path.row >= 0 && path.row < numberOfRows(path.section);
}

int TableGeometry::flatIndex(const IndexPath& path) const {
    // Does no range check: the path must satisfy contains(), and so must those given to rowTop()
    // and rowHeight().
    return m_sections[size_t(path.section)].firstRow + path.row;
}

IndexPath TableGeometry::pathForFlatIndex(int index) const {
    const int section = m_rowSections[size_t(index)];
    // With sections of 3 and 2 rows, the second starts at flat index 3, so index 4 is section 1,
    // row 1.
    return {section, index - m_sections[size_t(section)].firstRow};
}

double TableGeometry::rowTop(const IndexPath& path) const {
    return m_rowTops[size_t(flatIndex(path))];
}

double TableGeometry::rowHeight(const IndexPath& path) const {
    return m_rowHeights[size_t(flatIndex(path))];
}

double TableGeometry::footerTop(int section) const {
    return sectionBottom(section) - m_sections[size_t(section)].footerHeight;
}

double TableGeometry::sectionBottom(int section) const {
    // Sections touch, so one ends where the next begins; the last ends at the table footer.
    if (section + 1 < numberOfSections()) {
        return m_sections[size_t(section) + 1].top;
    }
    return m_tableFooterTop;
}

std::optional<IndexPath> TableGeometry::rowAt(double y) const {
    // Finds the first row starting below y; the one before it is the candidate. With rows of 50 at
    // tops 20 and 70, y 75 gives the second row, while y 10 and y 120 give none.
    auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), y);
    if (it == m_rowTops.begin()) {
        return std::nullopt;
    }
    const size_t index = size_t(it - m_rowTops.begin()) - 1;
    if (y >= m_rowTops[index] + m_rowHeights[index]) {
        return std::nullopt; // in a footer or header between rows
    }
    return pathForFlatIndex(int(index));
}

std::vector<IndexPath> TableGeometry::rowsIn(double top, double bottom) const {
    std::vector<IndexPath> rows;
    auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), top);
    // Starts one row early, so a row cut by the top edge is included.
    size_t index = it == m_rowTops.begin() ? 0 : size_t(it - m_rowTops.begin()) - 1;
    for (; index < m_rowTops.size() && m_rowTops[index] < bottom; ++index) {
        // Leaves out a row that ends exactly at top, and rows of zero height.
        if (m_rowTops[index] + m_rowHeights[index] > top && m_rowHeights[index] > 0) {
            rows.push_back(pathForFlatIndex(int(index)));
        }
    }
    return rows;
}

std::pair<int, int> TableGeometry::sectionsIn(double top, double bottom) const {
    auto byTop = [](double y, const SectionInfo& s) { return y < s.top; };
    auto it = std::upper_bound(m_sections.begin(), m_sections.end(), top, byTop);
    int first = it == m_sections.begin() ? 0 : int(it - m_sections.begin()) - 1;
    int last = first;
    // A section that starts exactly at bottom is not included.
    while (last + 1 < numberOfSections() && m_sections[size_t(last) + 1].top < bottom) {
        ++last;
    }
    if (first >= numberOfSections()) {
        // For a table without sections, a loop from first to last then runs zero times.
        return {0, -1};
    }
    return {first, last};
}
