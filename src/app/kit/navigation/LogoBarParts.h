#pragma once

#include <QRect>
#include <QString>

#include <functional>

class ImageSequenceView;
class QWidget;
class RVButton;

// The parts the two logo bars share.
// The hidden logo view: styles 0 and 1 give it the black or white logo, 2 none.
ImageSequenceView* makeLogoIcon(QWidget* parent, int style, const QString& blackLogo);
// The close button: white icons for style 1, black otherwise.
RVButton* makeLogoCloseButton(QWidget* parent, int style, std::function<void()> action);
// 44 x 44, centred vertically on the icon, its right edge 10 points in from the bar's.
void placeLogoCloseButton(RVButton* button, const QRect& icon, int barWidth);
