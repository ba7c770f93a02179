/*
 * Builds the recent row as a base cell with a fixed 16, ignoring the requested style.
 */
#include "RVSelectUsersRecentCell.h"

RVSelectUsersRecentCell::RVSelectUsersRecentCell(UITableViewCellStyle, const QString& reuseIdentifier,
                                                 QWidget* parent)
    : RVSelectUsersBaseCell(16, reuseIdentifier, parent) {}
