/*
 * Declares a thin row type that leaves its content to RVSelectUsersBaseCell and adds just a
 * constructor and a public way to fill it.
 */
#pragma once

#include "RVSelectUsersBaseCell.h"

// A row of the picker's recent tab.
class RVSelectUsersRecentCell : public RVSelectUsersBaseCell {
    Q_OBJECT
public:
    explicit RVSelectUsersRecentCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                     const QString& reuseIdentifier = {}, QWidget* parent = nullptr);
    void configListWithItem(const RVContactItem& item, quint64 selectStatus) { fill(item, selectStatus); }
};
