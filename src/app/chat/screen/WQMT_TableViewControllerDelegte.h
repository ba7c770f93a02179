#pragma once

#include "IndexPath.h"

// What the chat screen's table layer reports: a tap on a row of the side chat list.
class WQMT_TableViewControllerDelegte {
public:
    virtual ~WQMT_TableViewControllerDelegte() = default;
    virtual void didSelectChatlist(const IndexPath& indexPath) { (void)indexPath; }
};
