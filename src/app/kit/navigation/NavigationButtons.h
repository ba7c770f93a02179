#pragma once

#include <QString>

#include <functional>

class QLabel;
class QWidget;
class RVButton;

// The image buttons and title labels that every bar of the kit is built from. An image button
// shows no text, so the screen reader calls it by the name given here: what it does ("返回").
RVButton* makeImageButton(QWidget* parent, const QString& name, const QString& normalImage,
                          const QString& highlightedImage, std::function<void()> action);
// Bold 18-point title in the main text colour, centred.
QLabel* makeBarTitleLabel(QWidget* parent, const QString& title);
void setLabelColor(QLabel* label, const QColor& color);
