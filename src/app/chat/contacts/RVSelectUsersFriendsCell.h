#pragma once

#include "RVSelectUsersBaseCell.h"

// A member row of a friend group; sits further right than a recent row, under its group header.
class RVSelectUsersFriendsCell : public RVSelectUsersBaseCell {
    Q_OBJECT
public:
    explicit RVSelectUsersFriendsCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                      const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    void configListWithItem(const RVContactItem& item, quint64 selectStatus, bool displayMyName) {
        Q_UNUSED(displayMyName);
        fill(item, selectStatus);
    }
};
