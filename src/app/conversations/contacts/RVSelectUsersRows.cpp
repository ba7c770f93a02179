#include "RVSelectUsersFriendsCell.h"
#include "RVSelectUsersRecentCell.h"

RVSelectUsersRecentCell::RVSelectUsersRecentCell(UITableViewCellStyle, const QString& reuseIdentifier,
                                                 QWidget* parent)
    : RVSelectUsersBaseCell(16, reuseIdentifier, parent) {}

RVSelectUsersFriendsCell::RVSelectUsersFriendsCell(UITableViewCellStyle, const QString& reuseIdentifier,
                                                   QWidget* parent)
    : RVSelectUsersBaseCell(73, reuseIdentifier, parent) {}
