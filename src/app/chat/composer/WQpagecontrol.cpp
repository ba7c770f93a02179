/*
 * Fixes the dot size and leaves the rest to PageControl.
 */
#include "WQpagecontrol.h"

WQpagecontrol::WQpagecontrol(QWidget* parent) : PageControl(parent) {
    setDotSize(QSize(kDotSide, kDotSide));
}
