#pragma once

#include "RVNoticeMessageItem.h"
#include "UITableViewCell.h"

#include <memory>

class AttributedLabel;
class QLabel;
class RVNoticeCardBackgroundView;
class RVNoticeLinkArea;

// The base of every notice card: the centred time pill (shown when the notice's
// timeDisplayStatus is set) and the card container on its background picture, with the link area
// at the card's bottom. Templates add their views to container(), fill them in fillTemplate() and
// place them in layoutContainer(); the row's height follows from that placement, so a measured
// height is the height drawn.
class RVBaseMessageCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVBaseMessageCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                               QWidget* parent = nullptr);

    // Binds the notice: time pill, link area and the template's views; then lays the card out and
    // names the row for the screen reader after the texts it shows.
    void configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item);

    [[nodiscard]] QWidget* timeContainer() const { return m_timeContainer; }
    [[nodiscard]] QLabel* timeLabel() const { return m_timeLabel; }
    [[nodiscard]] QWidget* container() const { return m_container; }
    [[nodiscard]] RVNoticeCardBackgroundView* cardBackground() const { return m_cardBackground; }
    // The title, sub-title and link area every card has; null until the template makes them.
    [[nodiscard]] AttributedLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* subTitleLabel() const { return m_subTitleLabel; }
    [[nodiscard]] RVNoticeLinkArea* expendView() const { return m_linkArea; }
    [[nodiscard]] const std::shared_ptr<RVNoticeMessageItem>& messageItem() const { return m_messageItem; }
    [[nodiscard]] double timeTop() const { return m_timeTop; }
    [[nodiscard]] double timeHeight() const { return m_timeHeight; }

    void setHighlighted(bool highlighted, bool animated = false) override;
    void setSelected(bool selected, bool animated = false) override;
    [[nodiscard]] double fittingHeight(double width) override;

    static constexpr double kCardInset = 15;
    static constexpr double kCardGap = 12;

protected:
    // Fills the template's views from the notice's template values (empty without a notice).
    virtual void fillTemplate(const QVariantMap& data) = 0;
    // Places the template's views in a container of this width; returns the container's height.
    virtual double layoutContainer(double width) = 0;
    void layoutContentView() override;
    // Templates make the shared views where they stand among their own, as the screen reader reads
    // the labels in the order they were made; the link area comes last.
    void makeTitleLabel(const QFont& font, const QColor& color, int lines = 1);
    void makeSubTitleLabel(const QFont& font, const QColor& color, int lines = 1);
    void makeLinkArea();
    // Places the link area across the card from this top; returns the card's height.
    double placeLinkArea(double top, double width);
    // A label inside the container; lines 0 wraps without limit.
    AttributedLabel* makeLabel(const QFont& font, const QColor& color, int lines = 1);
    // Sets the view's frame; returns its bottom. A height below 0 asks a label for its height
    // at that width.
    static double place(QWidget* view, double x, double y, double width, double height = -1);

private:
    void didBindNotice();

    QWidget* m_timeContainer;
    QLabel* m_timeLabel;
    QWidget* m_container;
    RVNoticeCardBackgroundView* m_cardBackground;
    AttributedLabel* m_titleLabel = nullptr;
    AttributedLabel* m_subTitleLabel = nullptr;
    RVNoticeLinkArea* m_linkArea = nullptr;
    std::shared_ptr<RVNoticeMessageItem> m_messageItem;
    double m_timeTop = 16;
    double m_timeHeight = 24;
};
