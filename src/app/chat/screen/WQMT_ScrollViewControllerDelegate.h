#pragma once

#include <memory>

struct RVMessageItem;
struct WQMoreMenuItem;

// What the chat container hands to the input-bar layer. The layers are one object, so the
// input-bar layer answers the required operations and the table layer the optional ones.
class WQMT_ScrollViewControllerDelegate {
public:
    using Message = std::shared_ptr<RVMessageItem>;

    virtual ~WQMT_ScrollViewControllerDelegate() = default;

    virtual void resetInputView() = 0;
    virtual void didClickMoreMenuFunctionItem(const WQMoreMenuItem& item) = 0;
    virtual void didEndRecordingVoice(const Message& message) = 0;
    virtual void didCancelRecordingVoice(const Message& message) = 0;
    virtual void insertOneDataMessage(const Message& message, bool isSend) { (void)message, (void)isSend; }
    virtual void didClickImageForecastBtn() {}
};
