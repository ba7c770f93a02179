#pragma once

#include "AttributedString.h"
#include "YFScanningAnimationProtocol.h"

#include <QColor>

#include <memory>

// The look of a scan preview, as plain settings; the preview redraws from them at every layout.
struct YFScanPreviewViewConfiguration {
    bool showScanCropBorder = true;
    double scanCropXMargin = 60.0;
    double scanCropAspectRatio = 1.0;   // width / height; 0 keeps the inset rect's height
    double scanCropCenterYOffset = 0.0; // downward when positive
    QColor scanCropBorderColor = Qt::white;
    double scanCropBorderWidth = 0.5;
    // How the corner marks sit against the border: 0 inside it, 1 flush with its outer edge,
    // 2 centred on it, any other value at the crop corner itself.
    int angleAttachment = 1;
    std::shared_ptr<YFScanningAnimationProtocol> scanningAnimationItem;
    QColor angleLineColor = QColor(0, 255, 0);
    double angleLineWidth = 2.0;
    double angleLineHeight = 20.0;
    QColor maskFillColor = QColor(0, 0, 0, 153); // black at alpha 0.6
    AttributedString tipText;

    // The defaults, with a new line animation and the standard tip.
    [[nodiscard]] static std::shared_ptr<YFScanPreviewViewConfiguration> defaultConfiguration();

    inline static const QString kDefaultTipText = QStringLiteral("将二维码/条形码放入取景框即可自动扫描");
};
