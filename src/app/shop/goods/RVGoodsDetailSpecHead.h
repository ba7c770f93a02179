/*
 * Declares a plain widget around a single label, which callers fill through titleLabel() and which
 * resizeEvent keeps in place.
 */
#pragma once

#include <QWidget>

class QLabel;

// The title of one option over its chips.
class RVGoodsDetailSpecHead : public QWidget {
    Q_OBJECT
public:
    explicit RVGoodsDetailSpecHead(QWidget* parent = nullptr);
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }

    inline static const QString kReuseIdentifier = QStringLiteral("RVGoodsDetailSpecHead");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Child of this widget, so Qt deletes it along with the head.
    QLabel* m_titleLabel;
};
