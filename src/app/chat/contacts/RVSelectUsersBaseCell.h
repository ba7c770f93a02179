#pragma once

#include "RVContactItem.h"
#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// A contact row of the contact picker: select mark, avatar and name. The recent and friend
// rows differ only in how far the select mark sits from the left.
class RVSelectUsersBaseCell : public UITableViewCell {
    Q_OBJECT
public:
    // Select status: 0 not selected, 1 selected, 2 not selectable.
    static constexpr quint64 kSelectStatusNormal = 0;
    static constexpr quint64 kSelectStatusSelected = 1;
    static constexpr quint64 kSelectStatusUnable = 2;

    RVSelectUsersBaseCell(int selectMarkLeft, const QString& reuseIdentifier, QWidget* parent = nullptr);

    void configEnabelSelect(bool enabled);
    [[nodiscard]] quint64 cellSelectStatus() const { return m_selectStatus; }
    void prepareForReuse() override;

    [[nodiscard]] UIImageView* selectStatusView() const { return m_selectStatusView; }
    [[nodiscard]] UIImageView* avatarView() const { return m_avatarView; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }

    [[nodiscard]] static QString imageNameForStatus(quint64 status);

protected:
    void fill(const RVContactItem& item, quint64 selectStatus);
    void layoutContentView() override;

private:
    int m_selectMarkLeft;
    bool m_enabelSelect = true;
    quint64 m_selectStatus = kSelectStatusNormal;
    UIImageView* m_selectStatusView;
    UIImageView* m_avatarView;
    QLabel* m_nameLabel;
};
