/*
 * Declares the confirmation overlay for forwarding and the delegate through which it answers. A
 * caller builds the view, then calls refreshView with the messages, the targets and the delegate.
 * From then on the view works from its stored gaps and heights: keyboard and note-field events
 * alter the numbers, and relayout turns them into frames. It reports send and cancel, and leaves
 * what follows to the delegate.
 */
#pragma once

#include "ChatToolBar.h"
#include "RVContactItem.h"
#include "RVMessageItem.h"

#include <QWidget>

#include <memory>

class QLabel;
class RVButton;

class WQForwardAlertDelegate {
public:
    virtual ~WQForwardAlertDelegate() = default;
    // The note as typed; empty when none.
    virtual void sendBtnClickMethods(const QString& note) = 0;
    virtual void cancelBtnClickMethods() = 0;
    // Has an empty body, so a delegate need not implement it, unlike the two calls above.
    virtual void maxHeight(double height) { Q_UNUSED(height); }
};

// The confirmation before forwarding, over the whole window: whom to, a preview of what goes,
// a note field that grows with its text, and cancel and send. The keyboard and the note field
// move the box: it grows upwards while its bottom stays above the keyboard.
class WQForwardAlertView : public QWidget, private ChatToolBarDelegate {
    Q_OBJECT
public:
    // Sets up the children and the starting gaps; the texts stay empty until refreshView is
    // called.
    explicit WQForwardAlertView(QWidget* parent = nullptr);
    ~WQForwardAlertView() override;

    void refreshView(const QList<std::shared_ptr<RVMessageItem>>& messages,
                     const QList<std::shared_ptr<RVContactItem>>& targets, WQForwardAlertDelegate* delegate);
    // The view does not own the delegate. It must outlive the view or be cleared here with null,
    // which the button handlers check for.
    void setDelegate(WQForwardAlertDelegate* delegate) { m_delegate = delegate; }
    // Stops the keyboard updates and detaches the view from its parent, but does not delete it.
    void hideView();

    void closeBtnClick();
    void cancelBtnClick();
    void determineBtnClick();
    void handleSwipeFrom();
    void keyboardWillChangeFrame(const QRect& endFrame, double duration);

    [[nodiscard]] QLabel* bigTitleLabel() const { return m_bigTitleLabel; }
    [[nodiscard]] QLabel* contentLabel1() const { return m_contentLabel1; }
    [[nodiscard]] QLabel* contentLabel2() const { return m_contentLabel2; }
    [[nodiscard]] QLabel* smallTitleLabel() const { return m_smallTitleLabel; }
    [[nodiscard]] ChatToolBar* inputTextView() const { return m_inputTextView; }
    [[nodiscard]] RVButton* cancelButton() const { return m_leftBtn; }
    [[nodiscard]] RVButton* deterBtn() const { return m_deterBtn; }
    [[nodiscard]] QWidget* alterView() const { return m_alterView; }
    [[nodiscard]] double viewDistanceTop() const { return m_viewDistanceTop; }
    [[nodiscard]] double viewDistancebottom() const { return m_viewDistancebottom; }
    [[nodiscard]] double chatToolBarHeight() const { return m_chatToolBarHeight; }
    [[nodiscard]] const QString& messageContent() const { return m_messageContent; }

    static constexpr double kNoteBaseHeight = 55;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    void relayout();
    [[nodiscard]] static double measuredHeight(const QString& text, double width, double maxHeight);
    [[nodiscard]] static QString senderName(const RVMessageItem& message);

    void chatToolBarFrameChange(double step, double height) override;
    void chatToolBarSendText(const QString& text) override;
    void chatToolBarTextViewDidChange(RFTextView* textView) override;
    void chatToolBarTextViewDeleteBackward(RFTextView* textView) override;

    WQForwardAlertDelegate* m_delegate = nullptr;
    QWidget* m_bgview = nullptr;
    QWidget* m_alterView = nullptr;
    QLabel* m_bigTitleLabel = nullptr;
    QLabel* m_contentLabel1 = nullptr;
    QLabel* m_contentLabel2 = nullptr;
    QLabel* m_smallTitleLabel = nullptr;
    QWidget* m_line1View = nullptr;
    QWidget* m_line3View = nullptr;
    ChatToolBar* m_inputTextView = nullptr;
    RVButton* m_leftBtn = nullptr;
    RVButton* m_deterBtn = nullptr;
    QWidget* m_buttonDivider = nullptr;
    QList<std::shared_ptr<RVMessageItem>> m_array;
    qint64 m_count = 0;
    QString m_messageContent;
    // The top gap that belongs to a note field at base height; it moves along when the keyboard
    // lifts the box.
    double m_firstHeight = 0;
    // True while the note field is at its base height, so that the next growth is measured from
    // the base and not by its step.
    bool m_flag = true;
    // How much lower the box gets for a single message; half of it is added to each gap.
    double m_changeCountHeight = 0;
    bool m_observing = false;
    // Distances and heights the layout follows, as the dialog's constraints.
    double m_viewDistanceTop = 0;
    // The gap below the box. After the keyboard has lifted the box this equals the keyboard's
    // height.
    double m_viewDistancebottom = 0;
    double m_chatToolBarHeight = kNoteBaseHeight;
    // The defaults from here on suit two or more messages; refreshView measures the first height
    // and, for a single message, zeroes those of the rows it hides.
    double m_contentLabel1Height = 40;
    double m_contentLabel2Height = 20;
    double m_smallLabelHeight = 20;
    double m_labelAndlabel2Distance = 8;
    double m_smaLabdistanceLine1 = 10;
    double m_line2DistanceSmaLab = 10;
    // Counts as a fraction in the vertical sum, though the line is drawn at least one pixel high.
    double m_line1Height = 0.5;
};
