#pragma once

#include "RichAttributedString.h"

class QPlainTextEdit;
class WQAttributedTextView;

// What the composer bar reports. Every operation has an empty default, so a delegate answers
// only what it needs; the bar calls them only while a delegate is set.
class WQMessageInputViewDelegate {
public:
    virtual ~WQMessageInputViewDelegate() = default;

    virtual void inputTextViewDidBeginEditing(WQAttributedTextView* textView) { Q_UNUSED(textView); }
    virtual void inputTextViewWillBeginEditing(WQAttributedTextView* textView) { Q_UNUSED(textView); }
    virtual void inputTextViewDidFullScreenInputChanged(bool fullScreen) { Q_UNUSED(fullScreen); }
    virtual void didSendVoiceAction(bool selected) { Q_UNUSED(selected); }
    // The send key with a non-empty text: the whole text, chips and all.
    virtual void didSendTextAction(const RichAttributedString& text) { Q_UNUSED(text); }
    virtual void didSendATTextViewAction() {}
    virtual void didTextViewRemoveReplyMessageState() {}
    virtual void didSendFaceAction(bool selected) { Q_UNUSED(selected); }
    virtual void didSelectedMultipleMediaAction(bool selected) { Q_UNUSED(selected); }
    virtual void didContentConstantlyChange(QPlainTextEdit* textView) { Q_UNUSED(textView); }
    // Sent before didSendFaceAction for the same press.
    virtual void didRecentEmotionViewShow(bool selected) { Q_UNUSED(selected); }
    virtual void didRecognizedTapReplyMesssageAct() {}
};
