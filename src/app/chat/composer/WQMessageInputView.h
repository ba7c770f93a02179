#pragma once

#include "RVButton.h"
#include "RVInputMenuView.h"
#include "WQAttributedTextView.h"
#include "WQReplayMessageLabel.h"
#include <QLabel>

#include "RVInputMenuItem.h"
#include "RichAttributedString.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class UIEditMenu;
class QPlainTextEdit;
class WQMessageInputViewDelegate;

// The chat's composer bar: voice, face and more buttons around the text field, the quoted-reply
// strip above the text, an optional quick-menu row on top, and the full-screen and line-feed
// buttons floating above the face button. It holds no chat logic: every action goes to its
// delegate, which opens panels, sends and sets the bar's height. The bar lays its parts out in
// whatever height it is given; its button row is always the bottom 51 points.
class WQMessageInputView : public QWidget {
    Q_OBJECT
public:
    // The tags that messageStyleButtonClicked() dispatches on.
    enum ButtonTag { Voice = 0, Face = 1, More = 2, FullScreen = 3, LineFeed = 4 };

    static constexpr int kDefaultHeight = 55;
    static constexpr int kButtonRowHeight = 51;
    static constexpr int kTopMenuHeight = 40;
    // The reply strip's height plus the room above it.
    static constexpr int kReplyStripExtraHeight = 34;
    static constexpr int kTextCap = 8000;
    static constexpr double kFontSize = 15;
    static constexpr double kLineFeedLabelSeconds = 5;

    explicit WQMessageInputView(QWidget* parent = nullptr);
    ~WQMessageInputView() override;

    // Read when the bar is first placed in a superview; later changes move nothing.
    [[nodiscard]] bool allowsSendVoice() const { return m_allowsSendVoice; }
    void setAllowsSendVoice(bool allows) { m_allowsSendVoice = allows; }
    [[nodiscard]] bool allowsSendMultiMedia() const { return m_allowsSendMultiMedia; }
    void setAllowsSendMultiMedia(bool allows) { m_allowsSendMultiMedia = allows; }
    [[nodiscard]] bool allowsSendFace() const { return m_allowsSendFace; }
    void setAllowsSendFace(bool allows) { m_allowsSendFace = allows; }
    [[nodiscard]] bool allowsTopLineView() const { return m_allowsTopLineView; }
    void setAllowsTopLineView(bool allows);

    [[nodiscard]] WQMessageInputViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(WQMessageInputViewDelegate* delegate) { m_delegate = delegate; }

    [[nodiscard]] bool isReplyMessageState() const { return m_isReplyMessageState; }
    [[nodiscard]] bool topMenuDisplay() const { return m_topMenuDisplay; }
    [[nodiscard]] bool isFullScreenInput() const { return m_fullScreenInput; }
    // The bar's minimum height, kept with the reply state; the input-bar layer also sets it.
    [[nodiscard]] double minimumBarHeight() const { return m_minimumBarHeight; }
    void setMinimumBarHeight(double height) { m_minimumBarHeight = height; }
    [[nodiscard]] const QStringList& emojiFetchList() const { return m_emojiFetchList; }

    // Subviews: null until the bar is placed, and for the buttons the flags leave out.
    [[nodiscard]] WQAttributedTextView* inputTextView() const { return m_inputTextView; }
    [[nodiscard]] WQReplayMessageLabel* replyMessageLabel() const { return m_replyMessageLabel; }
    [[nodiscard]] RVInputMenuView* topMenuView() const { return m_topMenuView; }
    [[nodiscard]] QWidget* topLineView() const { return m_topLineView; }
    [[nodiscard]] QWidget* textViewContainer() const { return m_textViewContainer; }
    [[nodiscard]] RVButton* audioBtn() const { return m_audioBtn; }
    [[nodiscard]] RVButton* faceBtn() const { return m_faceBtn; }
    [[nodiscard]] RVButton* moreBtn() const { return m_moreBtn; }
    [[nodiscard]] QWidget* giftView() const { return m_giftView; }
    [[nodiscard]] RVButton* fullScreenBtn() const { return m_fullScreenBtn; }
    [[nodiscard]] RVButton* lineFeedBtn() const { return m_lineFeedBtn; }
    [[nodiscard]] QLabel* lineFeedLabel() const { return m_lineFeedLabel; }

    // Quoted reply on (strip 28 high, minimum height h + 34 when it was off) or off.
    void configComposeApplyMessageState(bool on, double heightConstraint);
    // Shows the quick-menu row for a non-empty list, hides it otherwise.
    void configInputTopMenuList(const QList<RVInputMenuItem>& list);
    void operationFullScreenItem();
    void resetFullScreenInputStatus();
    void resetAllButtonSelectStates();
    void resetInputViewUserInteractionEnabled(bool enabled);
    void hideLineFeedRemindLabel();
    [[nodiscard]] static int numberOfLinesForTextView(const QPlainTextEdit* textView);
    void didRecognizedTapReplyMesssageAct();
    void messageStyleButtonClicked(int tag);

    // Text editing.
    // A face by its name (isEmoji false: inserted as "[name]") or an emoji character, at the caret.
    void appenEmoji(const QString& string, bool isEmoji);
    // The delete key's rule at the end of the text: false when it removed a whole face itself.
    bool deleteEmoji();
    // The emoji keyboard's delete: a whole face token or one whole character from the end.
    void deleteLastText();
    void operationLineFeed();

    // The field's delegate answers.
    bool textViewShouldBeginEditing(Qt::FocusReason reason);
    void textViewDidBeginEditing();
    void textViewDidEndEditing();
    void textViewDidChange();
    // Whether the field takes the replacement of the range; the send, "@" and delete keys.
    bool shouldChangeTextInRange(qsizetype location, qsizetype length, const QString& replacementText);

    // Edit actions that reach the bar along the field's responder chain.
    enum class EditAction { Cut, Copy, Paste, Select, SelectAll, LineFeed, FullScreen, Other };
    [[nodiscard]] bool canPerformAction(EditAction action) const;
    void copy();
    void paste();
    // The field's edit menu: the actions above that the bar can perform now.
    void fillEditMenu(UIEditMenu* menu);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildSubviews();
    void layoutSubviews();
    void updateFullScreenButtonForLines();
    void selectOnly(RVButton* keep);
    [[nodiscard]] bool anyPanelButtonSelected() const;
    [[nodiscard]] QRect containerRect() const;

    WQMessageInputViewDelegate* m_delegate = nullptr;
    QStringList m_emojiFetchList;
    bool m_allowsSendVoice = true;
    bool m_allowsSendMultiMedia = true;
    bool m_allowsSendFace = true;
    bool m_allowsTopLineView = false;
    bool m_isReplyMessageState = false;
    bool m_topMenuDisplay = false;
    bool m_fullScreenInput = false;
    bool m_built = false;
    // The field has the focus that Tab passed through it, with a panel left open below the bar.
    bool m_focusPassingThrough = false;
    double m_minimumBarHeight = 0;
    int m_replyStripHeight = 0;
    int m_replyStripTop = 6;

    QPointer<QWidget> m_topLineView;
    QPointer<RVInputMenuView> m_topMenuView;
    QPointer<QWidget> m_textViewContainer;
    QPointer<QWidget> m_inputBackground;
    QPointer<WQAttributedTextView> m_inputTextView;
    QPointer<WQReplayMessageLabel> m_replyMessageLabel;
    QPointer<RVButton> m_audioBtn;
    QPointer<RVButton> m_moreBtn;
    QPointer<QWidget> m_giftView;
    QPointer<RVButton> m_faceBtn;
    QPointer<RVButton> m_fullScreenBtn;
    QPointer<RVButton> m_lineFeedBtn;
    QPointer<QLabel> m_lineFeedLabel;
};
