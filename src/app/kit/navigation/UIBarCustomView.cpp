/*
 * Gives 90 x 40 as both preferred and minimum size, so layouts that honour the hints do not
 * squeeze it.
 */
#include "UIBarCustomView.h"

QSize UIBarCustomView::sizeHint() const {
    return {90, 40};
}

QSize UIBarCustomView::minimumSizeHint() const {
    return sizeHint();
}
