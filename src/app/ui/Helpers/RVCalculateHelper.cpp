/*
 * Picks the number of decimals by testing first the value and then its tenfold for a fraction.
 */
#include "RVCalculateHelper.h"

#include <cmath>

QString RVCalculateHelper::formatFloat(float value) {
    if (std::fmod(value, 1.0f) == 0.0f) {
        return QString::asprintf("%.0f", double(value));
    }
    const float tenfold = value * 10.0f;
    // The product is rounded to float: 2.3f gives exactly 23, where double would keep 22.9999995
    // and ask for two decimals.
    if (std::fmod(tenfold, 1.0f) == 0.0f) {
        return QString::asprintf("%.1f", double(value));
    }
    return QString::asprintf("%.2f", double(value));
}
