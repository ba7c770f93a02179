#pragma once

#include "RVButton.h"

// A colour or width choice of the doodle editor: the colour and width it stands for.
class WQPaintBtn : public RVButton {
public:
    using RVButton::RVButton;

    [[nodiscard]] QColor brustColor() const { return m_brustColor; }
    void setBrustColor(const QColor& color) { m_brustColor = color; }
    [[nodiscard]] double brustWidth() const { return m_brustWidth; }
    void setBrustWidth(double width) { m_brustWidth = width; }
    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    QColor m_brustColor;
    double m_brustWidth = 0;
    int m_tag = 0;
};
