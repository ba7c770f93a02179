#pragma once

#include "YFScanPreviewViewConfiguration.h"

#include <QPainterPath>
#include <QWidget>

#include <memory>

class AttributedLabel;

// The overlay over the camera picture: dims all but the crop window, draws the window's border
// and four corner marks, shows the tip above the window, runs the scanning animation inside it,
// and gives the window as the code output's normalised rect of interest. Redrawn from its
// configuration at every layout.
class YFScanPreviewView : public QWidget {
    Q_OBJECT
public:
    enum class Corner { TopLeft, TopRight, BottomRight, BottomLeft };

    explicit YFScanPreviewView(QWidget* parent = nullptr,
                               std::shared_ptr<YFScanPreviewViewConfiguration> configuration = nullptr);
    // A zero-sized preview with a new default configuration.
    [[nodiscard]] static YFScanPreviewView* defaultPreview();

    [[nodiscard]] const std::shared_ptr<YFScanPreviewViewConfiguration>& configuration() const {
        return m_configuration;
    }
    // The same object changes nothing; none stands for a new default one.
    void setConfiguration(std::shared_ptr<YFScanPreviewViewConfiguration> configuration);

    [[nodiscard]] QRectF getScanCropRect() const;
    [[nodiscard]] QRectF getRectOfInterest() const;
    void startScanningAnimation();
    void stopScanningAnimation();
    void hideTipView();

    [[nodiscard]] AttributedLabel* tipTextLabel() const { return m_tipTextLabel; }
    // A corner mark as drawn, in the view's coordinates.
    [[nodiscard]] QPainterPath cornerMarkPath(Corner corner) const;

    // The crop window of a view with these bounds.
    [[nodiscard]] static QRectF scanCropRect(const QRectF& bounds,
                                             const YFScanPreviewViewConfiguration& config);
    // The window in the landscape space of a 1920 x 1080 camera picture shown with aspect fill
    // on a portrait view of that size.
    [[nodiscard]] static QRectF rectOfInterest(const QSizeF& size, const QRectF& crop);

    static constexpr double kTipFontSize = 15.0;
    static constexpr double kTipWidth = 280.0;
    static constexpr double kTipSpacing = 8.0;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutTip();

    std::shared_ptr<YFScanPreviewViewConfiguration> m_configuration;
    AttributedLabel* m_tipTextLabel = nullptr;
};
