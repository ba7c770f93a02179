/*
 * Runs the chat input bar: it places the text field and the buttons around it, turns clicks and
 * keystrokes into delegate calls, and edits the text for faces, line breaks and pasting. The
 * children are made once, when the bar is first placed or shown, from the flags set by then, so
 * much of the code tests for a missing child. A keystroke goes through shouldChangeTextInRange
 * before the text changes and textViewDidChange afterwards. The voice, face and more buttons form
 * one group, and their checked states also decide whether focus gained by Tab counts as editing.
 */
#include "WQMessageInputView.h"

#include "UIEditMenu.h"

#include "Dispatch.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "RVInputMenuView.h"
#include "SoftKeyboard.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIGestureRecognizer.h"
#include "UIImageView.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "WQAttributedTextView.h"
#include "WQComposerTextRules.h"
#include "WQEmojiBundle.h"
#include "WQMessageInputViewDelegate.h"
#include "WQReplayMessageLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <utility>

namespace {
constexpr int kSideButton = 40;
constexpr int kEdge = 4;
constexpr int kFloatingSide = 29;
constexpr int kFloatingGap = 6;
constexpr int kGiftSide = 16;
constexpr int kReplyStripHeight = 28;
constexpr int kReplyStripTopOn = 12;
constexpr int kReplyStripTopOff = 6;
constexpr int kFieldInset = 6;
// Rows of text, wrapped rows included, from which the full-screen button is offered.
constexpr int kFullScreenLines = 3;

// One picture serves both the highlighted and the disabled state, and an empty name leaves its
// picture unset. The button takes no focus, since a click would otherwise pull it out of the text
// field and end the editing.
RVButton* makeButton(QWidget* parent, const QString& normal, const QString& high, const QString& name,
                     bool checkable) {
    auto* button = new RVButton(parent);
    if (!normal.isEmpty()) {
        button->setImageNamed(normal);
    }
    if (!high.isEmpty()) {
        button->setImageNamed(high, RVButton::State::Highlighted);
        button->setImageNamed(high, RVButton::State::Disabled);
    }
    button->setCheckable(checkable);
    button->setAccessibleName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

WQMessageInputView::WQMessageInputView(QWidget* parent) : QWidget(parent) {
    // Read once; deleteEmoji and deleteLastText take a bracketed token away as a whole only if it
    // is in this list.
    m_emojiFetchList = WQEmojiBundle::faceList();
    resize(width(), kDefaultHeight);
}

WQMessageInputView::~WQMessageInputView() {
    // The delayed call that hides the line-break label captures this, so it must not outlive the
    // bar.
    dispatch::cancelAll(this);
    if (m_inputTextView) {
        // The field is a child and is deleted only after this body, by the QWidget destructor. Its
        // callbacks and connections capture the bar, so they are cut here; a focus change during
        // the teardown would otherwise call into a bar whose members are gone.
        m_inputTextView->setChangeFilter({});
        m_inputTextView->setShouldBeginEditing({});
        m_inputTextView->setEditMenuBuilder({});
        m_inputTextView->disconnect(this);
    }
}

// Two events are watched because a parent given to the constructor is set while the base class is
// being built, when this override is not reached yet; such a bar is built by its first Show.
// m_built keeps a later change of parent from building the children again.
bool WQMessageInputView::event(QEvent* event) {
    // Placing the bar builds it, from the flags as they are then.
    if ((event->type() == QEvent::ParentChange || event->type() == QEvent::Show) && parentWidget() &&
        !m_built) {
        buildSubviews();
    }
    return QWidget::event(event);
}

// Before the build only the flag is stored, and buildSubviews reads it. During full-screen input
// the line stays hidden, and operationFullScreenItem restores it from the flag on leaving.
void WQMessageInputView::setAllowsTopLineView(bool allows) {
    m_allowsTopLineView = allows;
    if (m_topLineView) {
        m_topLineView->setVisible(allows && !m_fullScreenInput);
    }
}

// Makes the children and connects them to the bar's methods. The voice and face buttons exist only
// when their flags allow them, and a null pointer later tells the layout that they take no room.
// The more button is always made and gets a width of zero when multimedia is off. m_built must be
// set before the closing layoutSubviews, which returns at once without it.
void WQMessageInputView::buildSubviews() {
    m_built = true;
    m_topLineView = new QWidget(this);
    UIView::setBackgroundColor(m_topLineView, UIColorXXKit::colorWithHexString(QStringLiteral("D8D8D8")));
    m_topLineView->setVisible(m_allowsTopLineView);

    m_topMenuView = new RVInputMenuView(this);

    m_moreBtn = makeButton(this, QStringLiteral("icon_chatting_input_more_normal"),
                           QStringLiteral("icon_chatting_input_more_high"), QStringLiteral("更多"), true);
    connect(m_moreBtn, &QAbstractButton::clicked, this, [this] { messageStyleButtonClicked(More); });
    auto* gift =
        new UIImageView(ImageAssets::image(QStringLiteral("icon_chatting_input_more_gift")), m_moreBtn);
    gift->hide();
    m_giftView = gift;

    if (m_allowsSendVoice) {
        m_audioBtn =
            makeButton(this, QStringLiteral("icon_chatting_input_voice_normal"),
                       QStringLiteral("icon_chatting_input_voice_high"), QStringLiteral("语音"), true);
        connect(m_audioBtn, &QAbstractButton::clicked, this, [this] { messageStyleButtonClicked(Voice); });
    }
    if (m_allowsSendFace) {
        m_faceBtn = makeButton(this, QStringLiteral("icon_chatting_input_face_normal"),
                               QStringLiteral("icon_chatting_input_face_high"), QStringLiteral("表情"), true);
        connect(m_faceBtn, &QAbstractButton::clicked, this, [this] { messageStyleButtonClicked(Face); });
    }

    m_textViewContainer = new QWidget(this);
    auto* background =
        new UIImageView(ImageAssets::image(QStringLiteral("bg_chat_input_container")), m_textViewContainer);
    m_inputBackground = background;
    m_replyMessageLabel = new WQReplayMessageLabel(m_textViewContainer);
    auto* replyTap =
        new UITapGestureRecognizer([this](UIGestureRecognizer*) { didRecognizedTapReplyMesssageAct(); });
    addGestureRecognizer(m_replyMessageLabel, replyTap);
    // Assistive tools press the strip through this role and so reach the same method as a tap.
    UIAccessibility::setRole(m_replyMessageLabel, QAccessible::Button,
                             [this] { didRecognizedTapReplyMesssageAct(); });

    m_inputTextView = new WQAttributedTextView(m_textViewContainer);
    m_inputTextView->setAccessibleName(QStringLiteral("输入消息"));
    m_inputTextView->setTopEdge(3);
    SoftKeyboard::setReturnKeyType(m_inputTextView, UIReturnKeyType::Send);
    // Both the field and its viewport give up their own fill, so that the background picture
    // behind them shows through.
    m_inputTextView->setAutoFillBackground(false);
    m_inputTextView->viewport()->setAutoFillBackground(false);
    m_inputTextView->setChangeFilter([this](qsizetype location, qsizetype length, const QString& text) {
        return shouldChangeTextInRange(location, length, text);
    });
    m_inputTextView->setShouldBeginEditing(
        [this](Qt::FocusReason reason) { return textViewShouldBeginEditing(reason); });
    connect(m_inputTextView, &WQAttributedTextView::didBeginEditing, this,
            [this] { textViewDidBeginEditing(); });
    connect(m_inputTextView, &WQAttributedTextView::didEndEditing, this, [this] { textViewDidEndEditing(); });
    // A tap on a field the focus only passed through begins editing, as a tap on any field does.
    connect(m_inputTextView, &WQAttributedTextView::pressedWhileFocused, this, [this] {
        // The flag is read and cleared in one step, so the next press is an ordinary one. With a
        // mouse reason textViewShouldBeginEditing cannot set it again, and textViewDidBeginEditing
        // then gets through to the delegate.
        if (std::exchange(m_focusPassingThrough, false)) {
            textViewShouldBeginEditing(Qt::MouseFocusReason);
            textViewDidBeginEditing();
        }
    });
    connect(m_inputTextView, &WQAttributedTextView::userDidChangeText, this, [this] { textViewDidChange(); });
    connect(m_inputTextView, &WQAttributedTextView::lineFeedRequested, this, [this] { operationLineFeed(); });
    m_inputTextView->setEditMenuBuilder([this](UIEditMenu* menu) { fillEditMenu(menu); });

    // The full-screen button, the line-break button and its label are made together or not at all.
    // Code that has tested m_fullScreenBtn relies on this and uses the other two without a test.
    if (m_faceBtn || m_allowsSendMultiMedia) {
        m_fullScreenBtn = makeButton(this, QStringLiteral("icon_inputibox_fullscreen"), {},
                                     QStringLiteral("全屏输入"), false);
        connect(m_fullScreenBtn, &QAbstractButton::clicked, this,
                [this] { messageStyleButtonClicked(FullScreen); });
        m_fullScreenBtn->hide();
        m_lineFeedBtn = makeButton(this, {}, {}, QStringLiteral("换行"), false);
        connect(m_lineFeedBtn, &QAbstractButton::clicked, this,
                [this] { messageStyleButtonClicked(LineFeed); });
        auto* icon =
            new UIImageView(ImageAssets::image(QStringLiteral("icon_inputibox_linefeed")), m_lineFeedBtn);
        icon->setGeometry(0, 0, kFloatingSide, kFloatingSide);
        // The picture and the label cover the button; letting the mouse through makes a click on
        // either a click on the button.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_lineFeedLabel = new QLabel(QStringLiteral("换行"), m_lineFeedBtn);
        m_lineFeedLabel->setFont(UIFontCustomFont::systemFontOfSize(11));
        QPalette palette = m_lineFeedLabel->palette();
        palette.setColor(QPalette::WindowText, UIColorXXKit::textBlackColor());
        m_lineFeedLabel->setPalette(palette);
        m_lineFeedLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_lineFeedBtn->hide();
    }
    layoutSubviews();
}

// The room left for the text between the side buttons. At a width of 375 with all three buttons,
// moreLeft is 375 - 4 - 40 = 331, left is 48 and right is 331 - 40 - 4 = 287, so the container is
// 239 wide. With none of them it runs from 8 to 371 - 8 = 363. An open top menu takes its height
// off the top, and a bar too small for its parts gives a size of zero, not a negative one.
QRect WQMessageInputView::containerRect() const {
    const int w = width();
    const int moreWidth = m_allowsSendMultiMedia ? kSideButton : 0;
    const int moreLeft = w - kEdge - moreWidth;
    const int left = m_audioBtn ? kEdge + kSideButton + kEdge : 8;
    int right = 0;
    if (m_faceBtn) {
        right = moreLeft - kSideButton - kEdge;
    } else if (m_audioBtn) {
        right = moreLeft - kEdge;
    } else {
        right = m_allowsSendMultiMedia ? moreLeft : moreLeft - 8;
    }
    const int top = m_topMenuDisplay ? kTopMenuHeight : 0;
    return QRect(left, top, std::max(0, right - left), std::max(0, height() - top));
}

// Places the children from the bar's size, the flags and the reply strip's values, so callers
// change that state first and then call this. The button row hangs on the bottom edge: when the
// bar grows, the buttons keep their distance from it and the text container takes the extra
// height.
void WQMessageInputView::layoutSubviews() {
    if (!m_built) {
        return;
    }
    const int w = width();
    const int h = height();
    m_topLineView->setGeometry(0, 0, w, 1);
    m_topMenuView->setGeometry(0, 0, w, kTopMenuHeight);
    const int moreWidth = m_allowsSendMultiMedia ? kSideButton : 0;
    const QRect more(w - kEdge - moreWidth, h - kButtonRowHeight, moreWidth, kButtonRowHeight);
    m_moreBtn->setGeometry(more);
    // The gift is a child of the more button, so these are the button's coordinates: at a width of
    // 40 its left is 40 - 3 - 16 = 21.
    m_giftView->setGeometry(more.width() - 3 - kGiftSide, 7, kGiftSide, kGiftSide);
    const int rowTop = more.top() + (kButtonRowHeight - kSideButton) / 2;
    if (m_audioBtn) {
        m_audioBtn->setGeometry(kEdge, rowTop, kSideButton, kSideButton);
    }
    if (m_faceBtn) {
        m_faceBtn->setGeometry(more.left() - kSideButton, rowTop, kSideButton, kSideButton);
    }
    const QRect container = containerRect();
    m_textViewContainer->setGeometry(container);
    const int cw = container.width();
    const int ch = container.height();
    m_inputBackground->setGeometry(0, kFieldInset, cw, std::max(0, ch - 2 * kFieldInset));
    m_replyMessageLabel->setGeometry(8, m_replyStripTop, std::max(0, cw - 16), m_replyStripHeight);
    m_replyMessageLabel->setVisible(m_replyStripHeight > 0);
    // Without a reply the field starts at 6 + 0 + 1 = 7; with one it starts at 12 + 28 + 1 = 41,
    // below the strip.
    const int fieldTop = m_replyStripTop + m_replyStripHeight + 1;
    m_inputTextView->setGeometry(kFieldInset, fieldTop, std::max(0, cw - 2 * kFieldInset),
                                 std::max(0, ch - fieldTop - kFieldInset));
    if (m_fullScreenBtn) {
        // The floating buttons stand over the face button, or over the more button when there is
        // no face button. Each step up is the gap plus the side, 6 + 29 = 35. They are raised
        // because they may overlap the text container, which is a sibling.
        const QRect anchor = m_faceBtn ? m_faceBtn->geometry() : more;
        const QRect full(anchor.center().x() + 1 - kFloatingSide / 2 - 1,
                         anchor.top() - kFloatingGap - kFloatingSide, kFloatingSide, kFloatingSide);
        m_fullScreenBtn->setGeometry(full);
        m_fullScreenBtn->raise();
        // This button reaches the bar's right edge, which leaves room for the label beside the
        // icon of 29.
        m_lineFeedBtn->setGeometry(full.left(), full.top() - kFloatingGap - kFloatingSide, w - full.left(),
                                   kFloatingSide);
        m_lineFeedBtn->raise();
        m_lineFeedLabel->adjustSize();
        m_lineFeedLabel->move(kFloatingSide, (kFloatingSide - m_lineFeedLabel->height()) / 2);
    }
}

void WQMessageInputView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void WQMessageInputView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter(this).fillRect(rect(), UIColorXXKit::chatBackgroundColor());
}

// The minimum height changes only when the state flips: entering adds the strip's extra height to
// the height passed in, leaving takes it off, and a repeated call with the same state leaves it
// alone. The strip's own values are stored each time, so a call made before the build still counts
// in the first layout.
void WQMessageInputView::configComposeApplyMessageState(bool on, double heightConstraint) {
    m_replyStripHeight = on ? kReplyStripHeight : 0;
    m_replyStripTop = on ? kReplyStripTopOn : kReplyStripTopOff;
    if (on && !m_isReplyMessageState) {
        m_isReplyMessageState = true;
        m_minimumBarHeight = heightConstraint + kReplyStripExtraHeight;
    } else if (!on && m_isReplyMessageState) {
        m_isReplyMessageState = false;
        m_minimumBarHeight = heightConstraint - kReplyStripExtraHeight;
    }
    layoutSubviews();
}

// A list that arrives before the build is not kept, so the bar must be placed first.
// m_topMenuDisplay has to be set before the layout, because containerRect reads it to move the
// text below the menu.
void WQMessageInputView::configInputTopMenuList(const QList<RVInputMenuItem>& list) {
    if (!m_built) {
        return;
    }
    m_giftView->hide();
    if (!list.isEmpty()) {
        m_topMenuView->show();
        m_topMenuView->configDataList(list);
        m_topMenuDisplay = true;
    } else {
        m_topMenuView->hide();
        m_topMenuDisplay = false;
    }
    layoutSubviews();
}

// Each call flips the mode, adjusts the buttons if they exist and then tells the delegate, even
// before the build. The bar does not resize itself here.
void WQMessageInputView::operationFullScreenItem() {
    m_fullScreenInput = !m_fullScreenInput;
    if (m_built) {
        if (m_fullScreenInput) {
            m_topLineView->hide();
            if (m_fullScreenBtn) {
                m_fullScreenBtn->setImageNamed(QStringLiteral("icon_inputibox_exit_fullscreen"));
                m_fullScreenBtn->setAccessibleName(QStringLiteral("退出全屏输入"));
                m_fullScreenBtn->show();
                // isHidden looks at the button's own flag, so the test also holds while the bar
                // itself is not on screen. The delayed call hides just the label; the button stays
                // until full-screen input ends.
                if (m_lineFeedBtn->isHidden()) {
                    m_lineFeedBtn->show();
                    m_lineFeedLabel->show();
                    dispatch::mainAfter(
                        kLineFeedLabelSeconds, [this] { hideLineFeedRemindLabel(); }, this);
                }
            }
        } else {
            m_topLineView->setVisible(m_allowsTopLineView);
            if (m_fullScreenBtn) {
                m_fullScreenBtn->setImageNamed(QStringLiteral("icon_inputibox_fullscreen"));
                m_fullScreenBtn->setAccessibleName(QStringLiteral("全屏输入"));
                // After leaving, the button stays only if the text is long enough to offer
                // full-screen input again.
                m_fullScreenBtn->setVisible(numberOfLinesForTextView(m_inputTextView) >= kFullScreenLines);
                if (!m_lineFeedBtn->isHidden()) {
                    m_lineFeedBtn->hide();
                    // Without this, entering again before the delay runs out would let the old
                    // call hide the new label too early.
                    dispatch::cancelAll(this);
                }
            }
        }
    }
    if (m_delegate) {
        m_delegate->inputTextViewDidFullScreenInputChanged(m_fullScreenInput);
    }
}

// Leaves through the same toggle, so the delegate hears of it. Outside full-screen input nothing
// happens, which lets callers use it without asking for the mode first.
void WQMessageInputView::resetFullScreenInputStatus() {
    if (m_fullScreenInput) {
        operationFullScreenItem();
    }
}

// setChecked does not emit clicked, so clearing the buttons here sends no panel action to the
// delegate.
void WQMessageInputView::resetAllButtonSelectStates() {
    for (RVButton* button : {m_audioBtn.data(), m_faceBtn.data(), m_moreBtn.data()}) {
        if (button) {
            button->setChecked(false);
        }
    }
}

// Before the build the pointers are null and the request is not remembered. The floating buttons
// are not part of the list.
void WQMessageInputView::resetInputViewUserInteractionEnabled(bool enabled) {
    for (QWidget* view : {static_cast<QWidget*>(m_inputTextView.data()), m_textViewContainer.data(),
                          static_cast<QWidget*>(m_audioBtn.data()), static_cast<QWidget*>(m_moreBtn.data()),
                          static_cast<QWidget*>(m_faceBtn.data())}) {
        if (view) {
            view->setEnabled(enabled);
        }
    }
}

void WQMessageInputView::hideLineFeedRemindLabel() {
    if (m_lineFeedLabel) {
        m_lineFeedLabel->hide();
    }
}

// Counts rows as they are laid out: a block is one paragraph, and its layout knows how many rows
// it wraps to. A paragraph of two rows followed by an empty one gives 3, which reaches
// kFullScreenLines. A block without laid-out lines counts as one, while an empty document gives 0.
int WQMessageInputView::numberOfLinesForTextView(const QPlainTextEdit* textView) {
    if (!textView || textView->document()->isEmpty()) {
        return 0;
    }
    int lines = 0;
    for (QTextBlock block = textView->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return lines;
}

void WQMessageInputView::didRecognizedTapReplyMesssageAct() {
    if (m_delegate) {
        m_delegate->didRecognizedTapReplyMesssageAct();
    }
}

// The kept button is not touched, so it holds the state that its click has just given it. A null
// pointer clears the whole group.
void WQMessageInputView::selectOnly(RVButton* keep) {
    for (RVButton* button : {m_audioBtn.data(), m_faceBtn.data(), m_moreBtn.data()}) {
        if (button && button != keep) {
            button->setChecked(false);
        }
    }
}

bool WQMessageInputView::anyPanelButtonSelected() const {
    for (const RVButton* button : {m_audioBtn.data(), m_faceBtn.data(), m_moreBtn.data()}) {
        if (button && button->isChecked()) {
            return true;
        }
    }
    return false;
}

// A checkable button has already toggled when clicked arrives, so isChecked gives the new state:
// the first click reports true, a second click on the same button false. Voice and More leave
// full-screen input before the delegate is told; Face keeps it.
void WQMessageInputView::messageStyleButtonClicked(int tag) {
    switch (tag) {
    case Voice:
        selectOnly(m_audioBtn);
        resetFullScreenInputStatus();
        if (m_delegate) {
            m_delegate->didSendVoiceAction(m_audioBtn && m_audioBtn->isChecked());
        }
        break;
    case Face: {
        selectOnly(m_faceBtn);
        const bool selected = m_faceBtn && m_faceBtn->isChecked();
        if (m_delegate) {
            m_delegate->didRecentEmotionViewShow(selected);
        }
        if (m_delegate) {
            m_delegate->didSendFaceAction(selected);
        }
        break;
    }
    case More:
        selectOnly(m_moreBtn);
        resetFullScreenInputStatus();
        if (m_delegate) {
            m_delegate->didSelectedMultipleMediaAction(m_moreBtn && m_moreBtn->isChecked());
        }
        break;
    case FullScreen:
        operationFullScreenItem();
        break;
    case LineFeed:
        operationLineFeed();
        break;
    default:
        break;
    }
}

// Text editing.

void WQMessageInputView::appenEmoji(const QString& string, bool isEmoji) {
    if (!m_inputTextView) {
        return;
    }
    // A face name gets brackets to become a token: "abc" goes in as "[abc]" and moves the caret by
    // 5. With isEmoji the string goes in unchanged.
    const QString insert = isEmoji ? string : QStringLiteral("[%1]").arg(string);
    RichAttributedString text = m_inputTextView->attributedText();
    const qsizetype at = std::min(m_inputTextView->caretLocation(), text.length());
    text.replaceCharacters({at, 0}, RichAttributedString(insert));
    m_inputTextView->setAttributedText(text);
    // setAttributedText replaced the whole content, so the caret is put back by hand, just behind
    // the insertion.
    m_inputTextView->setCaretLocation(at + insert.size());
}

// True means that the ordinary deletion should go on; false means that a token was removed here
// and the keystroke must be dropped. It acts only with the caret at the end and nothing selected.
// A text ending in the known token "[abc]" then loses all 5 units at once.
bool WQMessageInputView::deleteEmoji() {
    if (!m_inputTextView) {
        return true;
    }
    const RichAttributedString text = m_inputTextView->attributedText();
    if (m_inputTextView->selectionLength() > 0 || m_inputTextView->caretLocation() != text.length()) {
        return true;
    }
    const qsizetype token = WQComposerTextRules::faceTokenLengthAtEnd(text.string(), m_emojiFetchList);
    if (token == 0) {
        return true;
    }
    m_inputTextView->setAttributedText(text.attributedSubstring({0, text.length() - token}));
    return false;
}

// Works on the end of the text wherever the caret is, unlike deleteEmoji. A known face token goes
// first, else one whole character as the user sees it; for an empty text the length to remove is
// 0.
void WQMessageInputView::deleteLastText() {
    if (!m_inputTextView) {
        return;
    }
    RichAttributedString text = m_inputTextView->attributedText();
    qsizetype remove = WQComposerTextRules::faceTokenLengthAtEnd(text.string(), m_emojiFetchList);
    if (remove == 0) {
        remove = WQComposerTextRules::lastComposedCharacterLength(text.string());
    }
    m_inputTextView->setAttributedText(text.attributedSubstring({0, text.length() - remove}));
    m_inputTextView->setCaretLocation(m_inputTextView->textLength());
}

void WQMessageInputView::operationLineFeed() {
    if (!m_inputTextView) {
        return;
    }
    RichAttributedString text = m_inputTextView->attributedText();
    const qsizetype at = std::min(m_inputTextView->caretLocation(), text.length());
    text.replaceCharacters({at, 0}, RichAttributedString(QStringLiteral("\n")));
    m_inputTextView->setAttributedText(text);
    m_inputTextView->setCaretLocation(at + 1);
    // The field reports only typing and pasting by the user, and this text was set by code. The
    // work that follows a change, such as the length cap and the full-screen button, is therefore
    // started by hand.
    textViewDidChange();
}

// The answer is true in both cases; what differs is whether the panel gives way. The delegate is
// told while the panel buttons still show their state, and they are cleared after that.
bool WQMessageInputView::textViewShouldBeginEditing(Qt::FocusReason reason) {
    // Tab passes through the field on its way to an open panel's keys below the bar: only a tap
    // or a click puts the keyboard back in the panel's place.
    const bool passingThrough = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    m_focusPassingThrough = passingThrough && anyPanelButtonSelected();
    if (m_focusPassingThrough) {
        return true;
    }
    if (m_delegate) {
        m_delegate->inputTextViewWillBeginEditing(m_inputTextView);
    }
    resetAllButtonSelectStates();
    return true;
}

void WQMessageInputView::textViewDidBeginEditing() {
    if (m_focusPassingThrough) {
        return;
    }
    if (m_delegate) {
        m_delegate->inputTextViewDidBeginEditing(m_inputTextView);
    }
}

void WQMessageInputView::textViewDidEndEditing() {
    // The flag covers one stay of the focus in the field, so it ends with it.
    m_focusPassingThrough = false;
    if (m_inputTextView && m_inputTextView->hasFocus()) {
        m_inputTextView->clearFocus();
    }
}

// Follows up a change of the text. The order matters at the end: the full-screen button is updated
// after the cap, so it goes by the rows of the text that stays.
void WQMessageInputView::textViewDidChange() {
    if (!m_inputTextView) {
        return;
    }
    if (!m_inputTextView->toPlainText().isEmpty() && m_delegate) {
        m_delegate->didContentConstantlyChange(m_inputTextView);
    }
    const RichAttributedString text = m_inputTextView->attributedText();
    if (text.length() >= kTextCap) {
        // A text exactly at the cap is left alone. With a cap of 10 and a surrogate pair on units
        // 9 and 10, counted from 0, the cut falls at 9, and a caret at 12 moves back to 9.
        const qsizetype cut = WQComposerTextRules::cutIndex(text.string(), kTextCap);
        if (cut < text.length()) {
            const qsizetype caret = m_inputTextView->caretLocation();
            m_inputTextView->setAttributedText(text.attributedSubstring({0, cut}));
            m_inputTextView->setCaretLocation(std::min(caret, cut));
        }
    }
    // Only a field without the focus is scrolled, so the view does not jump while the user edits
    // further up.
    if (!m_inputTextView->hasFocus() && m_inputTextView->hasContentBelow()) {
        m_inputTextView->scrollToEnd();
    }
    updateFullScreenButtonForLines();
}

void WQMessageInputView::updateFullScreenButtonForLines() {
    // In full-screen input the button is the way out and must stay, however few rows are left.
    if (!m_fullScreenInput && m_fullScreenBtn) {
        m_fullScreenBtn->setVisible(numberOfLinesForTextView(m_inputTextView) >= kFullScreenLines);
    }
}

// Decides on a user's change before the field makes it; false drops the keystroke. A single
// newline asks to send, an empty replacement is a deletion, and other text goes in.
bool WQMessageInputView::shouldChangeTextInRange(qsizetype location, qsizetype length,
                                                 const QString& replacementText) {
    Q_UNUSED(location);
    Q_UNUSED(length);
    // Only a replacement that is exactly one newline sends; longer text with newlines in it passes
    // as text. The newline itself is refused even when there is nothing to send, so line breaks
    // come in through operationLineFeed.
    if (replacementText == QLatin1String("\n")) {
        const RichAttributedString text = m_inputTextView->attributedText();
        if (!text.isEmpty()) {
            resetFullScreenInputStatus();
            if (m_delegate) {
                m_delegate->didSendTextAction(text);
            }
        }
        return false;
    }
    // The delegate hears of the "@" before it is in the text; the character still goes in through
    // the return below.
    if (replacementText == QLatin1String("@") && m_delegate) {
        m_delegate->didSendATTextViewAction();
    }
    if (!replacementText.isEmpty()) {
        return true;
    }
    const bool deletesNormally = deleteEmoji();
    // An ordinary deletion has not happened yet at this point. Deleting a lone "a" still sees a
    // length of 1 and keeps the reply; a further deletion, asked for on the empty field, ends it.
    // A lone face token is already gone after deleteEmoji, so it ends the reply at once.
    if (m_inputTextView->textLength() == 0 && m_isReplyMessageState && m_delegate) {
        m_delegate->didTextViewRemoveReplyMessageState();
    }
    // The dropped keystroke brings no change report from the field, so the follow-up runs from
    // here.
    if (!deletesNormally) {
        textViewDidChange();
    }
    return deletesNormally;
}

bool WQMessageInputView::canPerformAction(EditAction action) const {
    switch (action) {
    case EditAction::Copy:
        // Tests the whole text and not the selection, in line with copy(), which takes everything.
        return m_inputTextView && !m_inputTextView->toPlainText().isEmpty();
    case EditAction::Paste:
        return !QApplication::clipboard()->text().isEmpty();
    case EditAction::LineFeed:
    case EditAction::FullScreen:
        return true;
    default:
        return false;
    }
}

// Every item goes through the bar's own operations, so the counter, the draft and the height
// follow what the menu did.
void WQMessageInputView::fillEditMenu(UIEditMenu* menu) {
    const std::pair<EditAction, QString> items[] = {
        {EditAction::Copy, QStringLiteral("拷贝")},
        {EditAction::Paste, QStringLiteral("粘贴")},
        {EditAction::LineFeed, QStringLiteral("换行")},
        {EditAction::FullScreen, QStringLiteral("全屏输入")},
    };
    for (const auto& [action, title] : items) {
        // An action that is not possible now is left out instead of being greyed. The menu is
        // filled anew each time it opens, so the answer is current.
        if (!canPerformAction(action)) {
            continue;
        }
        // The lambda runs after the loop has ended, so it holds its own copy of the action.
        menu->addAction(title, this, [this, action] {
            switch (action) {
            case EditAction::Copy:
                copy();
                break;
            case EditAction::Paste:
                paste();
                break;
            case EditAction::LineFeed:
                operationLineFeed();
                break;
            case EditAction::FullScreen:
                operationFullScreenItem();
                break;
            default:
                break;
            }
        });
    }
}

void WQMessageInputView::copy() {
    if (!m_inputTextView) {
        return;
    }
    // The whole text, with chips as "@NAME" rather than their replacement characters.
    QTextCursor cursor = m_inputTextView->textCursor();
    // copyTextOfSelection reads the field's selection, so the whole document is selected for a
    // moment. The saved cursor then gives the user's caret and selection back.
    const QTextCursor saved = cursor;
    cursor.select(QTextCursor::Document);
    m_inputTextView->setTextCursor(cursor);
    const QString text = m_inputTextView->copyTextOfSelection();
    m_inputTextView->setTextCursor(saved);
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

void WQMessageInputView::paste() {
    if (!m_inputTextView) {
        return;
    }
    const QString pasted = QApplication::clipboard()->text();
    // The clipboard may have been emptied since the menu offered the action.
    if (pasted.isEmpty()) {
        return;
    }
    // The field keeps its own chips; the pasted text goes to the end as plain text.
    RichAttributedString text = m_inputTextView->attributedText();
    text.append(pasted);
    m_inputTextView->setAttributedText(text);
    // Applies the cap to the joined text: what was there before comes first, so the cut falls on
    // the end of the pasted part.
    textViewDidChange();
}
