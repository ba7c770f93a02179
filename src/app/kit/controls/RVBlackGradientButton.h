#pragma once

#include "RVButton.h"

// The dark variant of the main button: a left-to-right dark gradient, square corners.
class RVBlackGradientButton : public RVButton {
    Q_OBJECT
public:
    explicit RVBlackGradientButton(QWidget* parent = nullptr);

    [[nodiscard]] bool isConfigImage() const { return m_isConfigImage; }
    // Makes the backgrounds for the current size; runs once per button.
    void configBackgroundImage();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_isConfigImage = false;
};
