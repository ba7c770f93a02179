/*
 * Holds stateless helpers for amounts, labels, fills and placeholders that rows and screens build
 * on. Amounts take one path: decimal text goes through displayAmount, and bonusText puts the
 * result into styled text.
 */
#include "RVMineViews.h"

#include "RVCalculateHelper.h"
#include "RVLoginHelper.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QCoreApplication>
#include <QLabel>

// A float keeps about seven significant digits, so "1234567.89" is held as 1234567.875; that is
// why the result must not go back into a calculation.
QString RVMineViews::displayAmount(const QString& decimalText) {
    bool ok = false;
    const float value = decimalText.trimmed().toFloat(&ok);
    // The flag is false for empty text, for letters and for a value too large for a float; the
    // last would otherwise come through as infinity.
    return RVCalculateHelper::formatFloat(ok ? value : 0.0f);
}

AttributedString RVMineViews::bonusText(const QString& amount) {
    return AttributedStringBuilder()
        .append(QStringLiteral("奖金:"))
        .font(UIFontCustomFont::systemFontOfSize(12))
        .color(UIColorXXKit::mainPrimary())
        .append(QStringLiteral("¥%1").arg(displayAmount(amount)))
        .font(UIFontCustomFont::kxRegularOfSize(16))
        .color(UIColorXXKit::mainPrimary())
        .build();
}

QLabel* RVMineViews::label(QWidget* parent, const QFont& font, const QColor& color, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // Works on a copy of the palette, so just the text colour changes and the other roles keep
    // what the label had.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
    // Inside a button a label would take the button's text role, and draw in its black.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

void RVMineViews::fill(QWidget* view, const QColor& color) {
    UIView::setBackgroundColor(view, color);
}

QImage RVMineViews::placeholderImage() {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill is needed. Sixteen pixels of one colour
    // are enough, as scaling cannot distort them.
    image.fill(UIColorXXKit::commonBackgroundColor());
    return image;
}

QWidget* RVMineViews::hairline(QWidget* parent) {
    auto* line = new QWidget(parent);
    fill(line, UIColorXXKit::tableViewSeparatorColor());
    return line;
}

QString RVMineViews::appShortVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? RVLoginHelper::currentVersion() : version;
}
