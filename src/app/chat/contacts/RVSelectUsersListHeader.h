#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class UIImageView;

// The header of a friend group in the contact picker: select mark, open/closed arrow, the
// group's name and its member count. A tap on the mark selects; a tap elsewhere from the arrow
// on opens or closes the group.
class RVSelectUsersListHeader : public QWidget {
    Q_OBJECT
public:
    using ClickBlock = std::function<void(RVSelectUsersListHeader* header, qint64 section)>;

    explicit RVSelectUsersListHeader(QWidget* parent = nullptr);

    void configHeaderWithTitle(const QString& title, int count, bool isSelected, bool isExpended,
                               qint64 section);
    void configSelectStatus(bool isSelected);
    [[nodiscard]] bool selected() const { return m_isSelected; }
    [[nodiscard]] qint64 section() const { return m_section; }
    void setClickSelectStatusBlock(ClickBlock block) { m_clickSelectStatusBlock = std::move(block); }
    void setClickExpandedStatusBlock(ClickBlock block) { m_clickExpandedStatusBlock = std::move(block); }

    void tapSelectStatusView();
    void tapContainerView();

    [[nodiscard]] UIImageView* statusView() const { return m_statusView; }
    [[nodiscard]] UIImageView* arrowView() const { return m_arrowView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* countLabel() const { return m_countLabel; }
    [[nodiscard]] QWidget* containerView() const { return m_containerView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_statusView;
    UIImageView* m_arrowView;
    QLabel* m_titleLabel;
    QLabel* m_countLabel;
    QWidget* m_containerView;
    qint64 m_section = 0;
    bool m_isSelected = false;
    bool m_isExpanded = false;
    ClickBlock m_clickSelectStatusBlock;
    ClickBlock m_clickExpandedStatusBlock;
};
