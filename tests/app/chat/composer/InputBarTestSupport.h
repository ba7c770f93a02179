/*
 * Gives the input bar tests a real bar in a shown window and a delegate that logs what the bar
 * reports. The host builds and places the bar, then connects the recorder, so a test can operate
 * the bar and compare the logged calls as a list. The log keeps growing until the test clears it.
 */
#pragma once

#include "DeviceProfile.h"
#include "TestSupport.h"
#include "WQAttributedTextView.h"
#include "WQMessageInputView.h"
#include "WQMessageInputViewDelegate.h"

#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace inputbar_test {

// Writes down every delegate call of the bar in order, with its argument.
class RecordingInputDelegate : public WQMessageInputViewDelegate {
public:
    QStringList calls;
    RichAttributedString sentText;

    void inputTextViewDidBeginEditing(WQAttributedTextView*) override { calls << QStringLiteral("didBegin"); }
    void inputTextViewWillBeginEditing(WQAttributedTextView*) override {
        calls << QStringLiteral("willBegin");
    }
    void inputTextViewDidFullScreenInputChanged(bool full) override {
        // The bool is formatted as a number, so entries read "full:1" or "full:0"; the other
        // entries with a flag follow the same form.
        calls << QStringLiteral("full:%1").arg(full);
    }
    void didSendVoiceAction(bool selected) override { calls << QStringLiteral("voice:%1").arg(selected); }
    void didSendTextAction(const RichAttributedString& text) override {
        sentText = text;
        calls << QStringLiteral("send:") + text.string();
    }
    void didSendATTextViewAction() override { calls << QStringLiteral("at"); }
    void didTextViewRemoveReplyMessageState() override { calls << QStringLiteral("removeReply"); }
    void didSendFaceAction(bool selected) override { calls << QStringLiteral("face:%1").arg(selected); }
    void didSelectedMultipleMediaAction(bool selected) override {
        calls << QStringLiteral("more:%1").arg(selected);
    }
    void didContentConstantlyChange(QPlainTextEdit*) override { calls << QStringLiteral("changed"); }
    void didRecentEmotionViewShow(bool selected) override {
        calls << QStringLiteral("recent:%1").arg(selected);
    }
    void didRecognizedTapReplyMesssageAct() override { calls << QStringLiteral("tapReply"); }
};

// An aggregate, so {true, false, false} sets voice, face and multimedia in that order, and {}
// allows all three.
struct BarFlags {
    bool voice = true;
    bool face = true;
    bool multiMedia = true;
};

// A bar placed as the chat container places it: flags first, then into its superview, 55 high
// at the bottom of a screen-wide host.
class InputBarHost {
public:
    // The flags have to come before setParent, because changing them on a placed bar builds no
    // buttons. The delegate is connected after the geometry is set, so calls made while placing
    // are not logged.
    explicit InputBarHost(BarFlags flags = {}) {
        const DeviceProfile& profile = DeviceProfile::current();
        m_host.resize(profile.screenWidth, 300);
        bar = new WQMessageInputView;
        bar->setAllowsSendVoice(flags.voice);
        bar->setAllowsSendFace(flags.face);
        bar->setAllowsSendMultiMedia(flags.multiMedia);
        bar->setAllowsTopLineView(true);
        bar->setParent(&m_host);
        bar->setGeometry(0, 300 - WQMessageInputView::kDefaultHeight, profile.screenWidth,
                         WQMessageInputView::kDefaultHeight);
        bar->setDelegate(&delegate);
        m_host.show();
        testing_support::processEvents();
    }
    // The bar is still alive here and is deleted later with m_host; clearing the delegate first
    // keeps teardown out of the log.
    ~InputBarHost() { bar->setDelegate(nullptr); }
    void setBarHeight(int height) {
        // The bottom edge stays put and the bar grows upwards: a height of 95 in the 300 high host
        // puts its top at 205.
        bar->setGeometry(0, m_host.height() - height, bar->width(), height);
        testing_support::processEvents();
    }
    [[nodiscard]] WQAttributedTextView* field() const { return bar->inputTextView(); }
    [[nodiscard]] QWidget* host() { return &m_host; }

    RecordingInputDelegate delegate;
    WQMessageInputView* bar = nullptr;

private:
    // Owns the bar as its Qt parent, so the raw pointer above must not be deleted. Being declared
    // last, it is destroyed before the delegate.
    QWidget m_host;
};

} // namespace inputbar_test
