/*
 * Packs a line's items from position 0, each starting where the one before ended plus the spacing:
 * lengths 30 and 50 with spacing 10 give 0 and 40.
 */
#include "UICollectionViewLeftAlignedLayout.h"

std::vector<double> UICollectionViewLeftAlignedLayout::arrangeLine(const std::vector<double>& lengths,
                                                                   double available, double spacing) const {
    Q_UNUSED(available);
    std::vector<double> positions;
    positions.reserve(lengths.size());
    double at = 0;
    for (double length : lengths) {
        positions.push_back(at);
        at += length + spacing;
    }
    return positions;
}
