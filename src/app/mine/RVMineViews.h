#pragma once

#include "AttributedString.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QLabel;
class QWidget;

// Small pieces the mine tab's rows and screens share.
class RVMineViews {
public:
    // How an amount (decimal text) is shown: RVCalculateHelper::formatFloat of its value, for
    // display only; "12.50" -> "12.5", text that is not a number -> "0".
    [[nodiscard]] static QString displayAmount(const QString& decimalText);
    // "奖金:" and "¥" with the amount, in the main colour.
    [[nodiscard]] static AttributedString bonusText(const QString& amount);
    [[nodiscard]] static QLabel* label(QWidget* parent, const QFont& font, const QColor& color,
                                       const QString& text = {});
    static void fill(QWidget* view, const QColor& color);
    // The plain picture that stands for one still loading or missing.
    [[nodiscard]] static QImage placeholderImage();
    // The app's short version ("1.2.0"), read afresh each time.
    [[nodiscard]] static QString appShortVersion();
    // A 0.5-point line in the separator colour.
    [[nodiscard]] static QWidget* hairline(QWidget* parent);
};
