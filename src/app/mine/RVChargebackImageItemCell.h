#pragma once

#include "RVChargebackImageItem.h"
#include "UICollectionViewCell.h"

class UIImageView;

// One picture tile of the feedback form: the add tile's picture or the picture read from its
// file (empty when the file has gone).
class RVChargebackImageItemCell : public UICollectionViewCell {
    Q_OBJECT
public:
    explicit RVChargebackImageItemCell(
        const QString& reuseIdentifier = QStringLiteral("RVChargebackImageItemCell"),
        QWidget* parent = nullptr);

    void configImageItem(const RVChargebackImageItem& item);
    [[nodiscard]] UIImageView* imageView() const { return m_imageView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_imageView = nullptr;
};
