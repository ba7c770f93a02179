#pragma once

#include <QRectF>

class QWidget;

// An animation a scan preview runs inside its crop window.
class YFScanningAnimationProtocol {
public:
    virtual ~YFScanningAnimationProtocol() = default;
    // limitRect is the crop window in view's coordinates.
    virtual void startAnimationInView(QWidget* view, const QRectF& limitRect) = 0;
    virtual void stopAnimation() = 0;
};
