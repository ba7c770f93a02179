#include "RVSelectUsersFriendsCell.h"

RVSelectUsersFriendsCell::RVSelectUsersFriendsCell(UITableViewCellStyle, const QString& reuseIdentifier,
                                                   QWidget* parent)
    : RVSelectUsersBaseCell(73, reuseIdentifier, parent) {}
