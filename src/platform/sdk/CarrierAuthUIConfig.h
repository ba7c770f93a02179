#pragma once

#include "UIViewController.h"

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

// How the carrier's authorisation page looks. Offsets are in points from the page's vertical
// centre (negative: above); insets from the page's left and right edges.
struct CarrierAuthUIConfig {
    bool navCustom = false;
    bool autoLayout = true;
    bool navReturnHidden = true;
    QColor navColor = Qt::white;
    QString navText;
    QColor navTextColor = Qt::black;
    QFont navTextFont;
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
    QString agreementNavReturnImage;

    QString logBtnText = QStringLiteral("一键登录");
    QColor logBtnTextColor = Qt::white;
    QFont logBtnFont;
    // Normal, pressed and disabled backgrounds; used only when all three are given.
    QStringList logBtnImages;
    double logBtnCenterYOffset = -32;
    double logBtnInset = 40;
    double logBtnHeight = 42;

    QColor sloganTextColor = Qt::gray;
    QFont sloganFont;
    double sloganBottomAboveLogBtn = 68; // gap between the slogan's bottom and the button's top
    QSizeF sloganSize{133, 18};

    QFont numberFont;
    QSizeF numberSize{240, 40}; // sits on the slogan's top

    bool privacyState = true; // the agreement tick starts ticked
    int privacyTextFontSize = 13;
    QColor privacyTextColor = Qt::gray;
    QColor privacyLinkColor = Qt::blue;
    double privacyInset = 80;
    double privacyCenterYOffset = 78;
    double privacyHeight = 40;

    double loadingCenterYOffset = -20;
    QSizeF loadingSize{30, 30};
};
