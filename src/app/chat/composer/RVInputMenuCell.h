#pragma once

#include "UIImageView.h"
#include <QLabel>

#include "RVInputMenuItem.h"
#include "UICollectionViewCell.h"

#include <QPointer>

// One chip of the quick-menu row: an icon and the claimed state.
class RVInputMenuCell : public UICollectionViewCell {
    Q_OBJECT
public:
    explicit RVInputMenuCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    // An item of another type leaves the chip as it was.
    void configCell(const RVInputMenuItem& item);

    [[nodiscard]] UIImageView* iconView() const { return m_iconView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QString iconName() const { return m_iconName; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<UIImageView> m_iconView;
    QPointer<QLabel> m_titleLabel;
    QString m_iconName;
};
