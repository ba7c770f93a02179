#pragma once

#include "UICollectionViewFlowLayout.h"

// A flow layout whose lines start at the section inset with the minimum spacing between
// items, instead of being spread across the line (tag lists, goods option choices).
class UICollectionViewLeftAlignedLayout : public UICollectionViewFlowLayout {
protected:
    [[nodiscard]] std::vector<double> arrangeLine(const std::vector<double>& lengths, double available,
                                                  double spacing) const override;
};
