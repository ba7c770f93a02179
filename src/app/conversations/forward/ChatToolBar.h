#pragma once

#include "RFTextView.h"

#include <QWidget>

#include <limits>

// What the growing note bar tells its owner. Every operation is optional.
class ChatToolBarDelegate {
public:
    virtual ~ChatToolBarDelegate() = default;
    virtual void chatToolBarTextViewDidBeginEditing(RFTextView* textView) { Q_UNUSED(textView); }
    virtual void chatToolBarSendText(const QString& text) { Q_UNUSED(text); }
    virtual void chatToolBarTextViewDidChange(RFTextView* textView) { Q_UNUSED(textView); }
    virtual void chatToolBarTextViewDeleteBackward(RFTextView* textView) { Q_UNUSED(textView); }
    // The text view's height changed by step; height is its new height, never less than 55.
    virtual void chatToolBarFrameChange(double step, double height) {
        Q_UNUSED(step);
        Q_UNUSED(height);
    }
};

// A one-field text bar that grows line by line with its text up to MaxHeight + 55 points, then
// scrolls inside. It caps the text's length, turns the return key into a send, and reports
// every height change so its owner can resize.
class ChatToolBar : public QWidget, private RFTextViewDelegate {
    Q_OBJECT
public:
    explicit ChatToolBar(QWidget* parent = nullptr);

    void setDelegate(ChatToolBarDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] RFTextView* textView() const { return m_textView; }
    void setTextViewPlaceHolder(const QString& placeHolder);
    void setTextViewPlaceHolderColor(const QColor& color);
    void setMaxNum(int maxNum) { m_maxNum = maxNum; }
    [[nodiscard]] int maxNum() const { return m_maxNum; }
    void setMaxHeight(double maxHeight) { m_maxHeight = maxHeight; }
    [[nodiscard]] double maxHeight() const { return m_maxHeight; }
    [[nodiscard]] double previousTextViewHeight() const { return m_previousTextViewHeight; }
    [[nodiscard]] const QString& currentText() const { return m_currentText; }
    void adjustTextViewContentSize();
    void resumeTextViewContentSize();

    static constexpr double kBaseHeight = 55;
    static constexpr double kStartHeight = 33;

private:
    void initSubviews();
    void textViewContentSizeChanged();
    void adjustTextViewHeightBy(double step);

    bool textViewShouldBeginEditing(RFTextView* textView) override;
    void textViewDidBeginEditing(RFTextView* textView) override;
    bool shouldChangeTextInRange(RFTextView* textView, int location, int length,
                                 const QString& text) override;
    void textViewDidChange(RFTextView* textView) override;
    void textViewDeleteBackward(RFTextView* textView) override;

    ChatToolBarDelegate* m_delegate = nullptr;
    RFTextView* m_textView = nullptr;
    int m_maxNum = std::numeric_limits<int>::max();
    double m_maxHeight = 0;
    double m_previousTextViewHeight = kStartHeight;
    QString m_currentText;
    bool m_cutting = false;
};
