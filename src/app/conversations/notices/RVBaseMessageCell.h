#pragma once

#include "RVNoticeMessageItem.h"
#include "UITableViewCell.h"

#include <memory>

class AttributedLabel;
class QLabel;
class RVNoticeCardBackgroundView;
class RVNoticeLinkArea;

// The base of every notice card: the centred time pill (shown when the notice's
// timeDisplayStatus is set) and the card container on its background picture. Templates add
// their views to container() and place them in layoutContainer(); the row's height follows from
// that placement, so a measured height is the height drawn.
class RVBaseMessageCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVBaseMessageCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                               QWidget* parent = nullptr);

    // Templates call this first, then fill their own views.
    virtual void configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item);

    [[nodiscard]] QWidget* timeContainer() const { return m_timeContainer; }
    [[nodiscard]] QLabel* timeLabel() const { return m_timeLabel; }
    [[nodiscard]] QWidget* container() const { return m_container; }
    [[nodiscard]] RVNoticeCardBackgroundView* cardBackground() const { return m_cardBackground; }
    [[nodiscard]] const std::shared_ptr<RVNoticeMessageItem>& messageItem() const { return m_messageItem; }
    [[nodiscard]] double timeTop() const { return m_timeTop; }
    [[nodiscard]] double timeHeight() const { return m_timeHeight; }

    void setHighlighted(bool highlighted, bool animated = false) override;
    void setSelected(bool selected, bool animated = false) override;
    [[nodiscard]] double fittingHeight(double width) override;

    static constexpr double kCardInset = 15;
    static constexpr double kCardGap = 12;

protected:
    // Places the template's views in a container of this width; returns the container's height.
    virtual double layoutContainer(double width) = 0;
    void layoutContentView() override;
    // Templates call this when their views are filled: lays the card out and names the row for
    // the screen reader after the texts it shows.
    void didBindNotice();
    // The link area shared by the templates, made inside the container.
    RVNoticeLinkArea* makeLinkArea();
    // A label inside the container; lines 0 wraps without limit.
    AttributedLabel* makeLabel(const QFont& font, const QColor& color, int lines = 1);
    // Sets the view's frame; returns its bottom. A height below 0 asks a label for its height
    // at that width.
    static double place(QWidget* view, double x, double y, double width, double height = -1);

private:
    QWidget* m_timeContainer;
    QLabel* m_timeLabel;
    QWidget* m_container;
    RVNoticeCardBackgroundView* m_cardBackground;
    std::shared_ptr<RVNoticeMessageItem> m_messageItem;
    double m_timeTop = 16;
    double m_timeHeight = 24;
};
