#pragma once

#include "RVButton.h"

#include <QList>

// The red main action button of the forms: solid state backgrounds from the palette, rounded
// once at its first layout (half the height unless a radius was given before that).
class RVGradientButton : public RVButton {
    Q_OBJECT
public:
    explicit RVGradientButton(QWidget* parent = nullptr);

    // 0 or less: half the height at the first layout. Read once, at that layout.
    void setMCornerRadius(double radius) { m_mCornerRadius = radius; }
    [[nodiscard]] double mCornerRadius() const { return m_mCornerRadius; }
    [[nodiscard]] bool isConfigImage() const { return m_isConfigImage; }

    // Makes the backgrounds and the corner radius; runs once per button.
    void configBackgroundImage();

    // A linear gradient image: one stop location per colour (missing locations are spread
    // evenly, extra ones ignored), drawn for the type: 1 top to bottom, 2 left to right,
    // 4 bottom-left to top-right, any other top-left to bottom-right. Any number of stops.
    [[nodiscard]] static QImage createImageWithSize(QSize size, const QList<QColor>& gradientColors,
                                                    const QList<double>& percentage, int gradientType);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double m_mCornerRadius = 0;
    bool m_isConfigImage = false;
};
