#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

struct RVMessageItem;

// One page of the chat media browser: a picture, GIF or video message, the bubble picture it
// zooms from and back to (rows on screen only) and what to show while it loads.
struct WQBrowserAssetSource {
    std::shared_ptr<RVMessageItem> message;
    QPointer<QWidget> fromView;
    QImage placeholderImage;
};

// The media browser opened from a chat: it implements this and registers as
// "WQBrowserContainerController". The page at initialIndex is the medium the person opened: it
// starts loading at once, from wherever its message names.
class WQBrowserContainerScreen {
public:
    virtual ~WQBrowserContainerScreen() = default;
    virtual void setAssets(const QList<WQBrowserAssetSource>& assets, int initialIndex) = 0;
    // 0: opened from a chat message.
    virtual void setFromType(int fromType) = 0;
    virtual void setChatType(qint64 chatType) = 0;
    virtual void setChatId(qint64 chatId) = 0;
    // Video pages play without sound (the chat's silent play).
    virtual void setMuted(bool muted) = 0;
};
