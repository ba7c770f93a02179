#pragma once

#include "PageControl.h"

// The more panel's page dots: 5 x 5, round.
class WQpagecontrol : public PageControl {
    Q_OBJECT
public:
    static constexpr int kDotSide = 5;
    explicit WQpagecontrol(QWidget* parent = nullptr);
};
