#pragma once

#include <memory>

struct RVMessageItem;

// The received-file screen of a file bubble: it implements this and registers as
// "WQReceivedFilesVC".
class WQReceivedFilesScreen {
public:
    virtual ~WQReceivedFilesScreen() = default;
    virtual void setItem(std::shared_ptr<RVMessageItem> message) = 0;
};
