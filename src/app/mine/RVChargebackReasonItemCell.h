/*
 * Declares the chip cell, which keeps no reference to its item: configReasonItemCell() takes over
 * what it needs, so it has to be called again whenever the item changes.
 */
#pragma once

#include "RVChargebackReasonItem.h"
#include "UICollectionViewCell.h"

#include <QColor>

class QLabel;

// One feedback type chip: rounded, in the main colour with white text when chosen.
class RVChargebackReasonItemCell : public UICollectionViewCell {
    Q_OBJECT
public:
    explicit RVChargebackReasonItemCell(
        const QString& reuseIdentifier = QStringLiteral("RVChargebackReasonItemCell"),
        QWidget* parent = nullptr);

    void configReasonItemCell(const RVChargebackReasonItem& item);
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QColor fillColor() const { return m_fillColor; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void commonInit();

    QLabel* m_titleLabel = nullptr;
    // The colour the next paint uses, either the background colour or the main one.
    QColor m_fillColor;
};
