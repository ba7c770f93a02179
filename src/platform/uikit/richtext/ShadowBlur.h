#pragma once

class QImage;

// Softens a shadow layer: three box blurs in a row come close to a Gaussian of the radius.
class ShadowBlur {
public:
    static void blur(QImage& image, double radius);
};
