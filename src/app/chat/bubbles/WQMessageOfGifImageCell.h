#pragma once

#include "WQMessageOfImageCell.h"

class AnimatedImageView;

// The row of an animated GIF: the picture row's upload shadow, percent, spinner and "点击加载",
// with a picture view that plays the GIF. A GIF of my own plays from its file; otherwise a
// saved copy, the server's small preview (from 1 MiB on, unless the whole file is cached) or the
// whole file is loaded, as the picture row loads its reduced copy (one elsewhere waits for a tap). Width and
// height both follow the media size rule, and the picture keeps its proportions (cropped to the bubble), so
// it is never stretched.
class WQMessageOfGifImageCell : public WQMessageOfImageCell {
    Q_OBJECT
public:
    explicit WQMessageOfGifImageCell(
        UITableViewCellStyle style = UITableViewCellStyle::Default,
        const QString& reuseIdentifier = QStringLiteral("WQMessageOfGifImageCell"),
        QWidget* parent = nullptr);

    void loadImageViewContent(bool tapped) override;
    void prepareForReuse() override;

    [[nodiscard]] AnimatedImageView* gifImageView() const;
    // The address a GIF without a playable local file loads.
    [[nodiscard]] static QString networkURLForMessage(const RVMessageItem& message);

    static constexpr qint64 kPreviewFromBytes = 1024 * 1024;

private:
    bool showLocalFile();
};
