#pragma once

#include <QVariantMap>
#include <QWidget>

class AttributedLabel;
class UIImageView;

// The link area at the bottom of every notice card: a hairline, the link text and an arrow.
// Its height is the card's business (48 with link data, 0 without); at 0 it clips everything.
class RVNoticeLinkArea : public QWidget {
    Q_OBJECT
public:
    explicit RVNoticeLinkArea(QWidget* parent = nullptr);

    // Height 48 and the "link_title" text when the link data has a key, else 0 and no text.
    void configLink(const QVariantMap& linkParamer, double lineSpace = 0);
    [[nodiscard]] double areaHeight() const { return m_areaHeight; }
    [[nodiscard]] AttributedLabel* expendLabel() const { return m_expendLabel; }

    static constexpr double kLinkHeight = 48;
    static constexpr double kInitialHeight = 42;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_separator;
    AttributedLabel* m_expendLabel;
    UIImageView* m_arrow;
    QSize m_arrowSize;
    double m_areaHeight = kInitialHeight;
};
