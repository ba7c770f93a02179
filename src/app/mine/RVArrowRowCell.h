#pragma once

#include "UITableViewCell.h"

#include <QColor>
#include <QFont>

class QLabel;
class UIImageView;

// A 60-point row of the mine pages: a title on the left, a value right-aligned before an arrow,
// and a bottom hairline from a left inset to the right edge. Subclasses place the title and the
// value; this places the arrow and the line.
class RVArrowRowCell : public UITableViewCell {
    Q_OBJECT
public:
    struct Style {
        QFont titleFont;
        QFont valueFont;
        QColor valueColor;
        int lineLeftInset = 16;
    };

    RVArrowRowCell(UITableViewCellStyle style, const QString& reuseIdentifier, const Style& look);

    void setLineLeftInset(int inset);

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QWidget* lineView() const { return m_lineView; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }

    static constexpr double kHeight = 60;

protected:
    // The arrow's left edge in the content view, for the value to stop before it.
    [[nodiscard]] int arrowLeft() const;
    void layoutContentView() override;

    QLabel* m_titleLabel = nullptr;
    QLabel* m_valueLabel = nullptr;
    UIImageView* m_arrowView = nullptr;
    QWidget* m_lineView = nullptr;

private:
    int m_lineLeftInset;
};
