#pragma once

#include "UITableViewCell.h"

#include <QUrl>

#include <functional>

class UIImageView;

// One detail picture of the goods, as wide as the screen at its own aspect ratio; a square
// until the picture is known, and after a failed load or a picture without size.
class RVGoodsDetailPictureCell : public UITableViewCell {
    Q_OBJECT
public:
    RVGoodsDetailPictureCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                             QWidget* parent = nullptr);

    void configList(const QString& address);
    [[nodiscard]] UIImageView* picView() const { return m_picView; }
    // The row height for a picture of this size on the current screen.
    [[nodiscard]] static double heightForPicture(QSize pictureSize);
    // Called when a picture arrives and the row's height follows from it.
    std::function<void(const QUrl& address, QSize pictureSize)> pictureDidLoadBlock;

    inline static const QString kReuseIdentifier = QStringLiteral("RVGoodsDetailPictureCell");

protected:
    void layoutContentView() override;

private:
    UIImageView* m_picView;
};
