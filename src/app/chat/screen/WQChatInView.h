#pragma once

#include <QtGlobal>

// The one rule for "the person sees this conversation", which both the desktop notifications and
// the chat's read marks follow: the window has the desktop's focus (what arrives shows in it, in
// the open chat or as a banner over another), or the conversation's chat screen is on display,
// nothing presented over it, in a window that shows on the desktop beside the one with the focus
// (not minimised, and on X11 not wholly covered). A message the person sees is not notified and is
// read once its row is on screen; one they cannot see is notified and stays unread.
class WQChatInView {
public:
    [[nodiscard]] static bool personSeesChat(qint64 chatId);

private:
    // The conversation's chat screen is on display in a window that shows on the desktop.
    [[nodiscard]] static bool chatOnScreen(qint64 chatId);
};
