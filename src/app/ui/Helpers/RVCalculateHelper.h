#pragma once

#include <QString>

class RVCalculateHelper {
public:
    // An amount with as few decimals as it needs, at most two, decided in single precision:
    // 12 -> "12", 12.5 -> "12.5", 12.257 -> "12.26", 2.675 -> "2.67".
    [[nodiscard]] static QString formatFloat(float value);
};
