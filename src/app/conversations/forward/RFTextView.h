#pragma once

#include <QColor>
#include <QTextEdit>

class RFTextView;

// What the text view asks and tells its owner, in the platform's text-view shape.
class RFTextViewDelegate {
public:
    virtual ~RFTextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(RFTextView* textView) {
        Q_UNUSED(textView);
        return true;
    }
    virtual void textViewDidBeginEditing(RFTextView* textView) { Q_UNUSED(textView); }
    // Asked before text is typed, pasted or committed by an input method; false refuses it.
    virtual bool shouldChangeTextInRange(RFTextView* textView, int location, int length,
                                         const QString& replacementText) {
        Q_UNUSED(textView);
        Q_UNUSED(location);
        Q_UNUSED(length);
        Q_UNUSED(replacementText);
        return true;
    }
    virtual void textViewDidChange(RFTextView* textView) { Q_UNUSED(textView); }
    // A backspace over a trailing "[name]" token: the owner decides what goes.
    virtual void textViewDeleteBackward(RFTextView* textView) = 0;
};

// A plain-text view with a drawn placeholder. One line of its font fits exactly 33 points, as
// the phone's text view with its insets does.
class RFTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit RFTextView(QWidget* parent = nullptr);

    void setDelegate(RFTextViewDelegate* delegate) { m_delegate = delegate; }
    void setPlaceHolder(const QString& placeHolder);
    [[nodiscard]] const QString& placeHolder() const { return m_placeHolder; }
    void setPlaceHolderTextColor(const QColor& color);
    [[nodiscard]] const QColor& placeHolderTextColor() const { return m_placeHolderTextColor; }
    [[nodiscard]] QString text() const { return toPlainText(); }
    void setText(const QString& text);

    // The backspace key: a text holding "[" and "]" and ending in "]" is handed to the delegate.
    void deleteBackward();
    // Inserts as typing does (asking the delegate first).
    void insertText(const QString& text);
    [[nodiscard]] bool hasMarkedText() const { return m_hasMarkedText; }
    // The height the text needs at the view's current width, in whole points.
    [[nodiscard]] double fittingHeight() const;
    [[nodiscard]] int numberOfLinesOfText() const;
    [[nodiscard]] static int maxCharactersPerLine();
    [[nodiscard]] static int numberOfLinesForMessage(const QString& text);
    void scrollToEnd();
    void setContentInsets(int top, int bottom) { setViewportMargins(0, top, 0, bottom); }

signals:
    void contentSizeChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool askToInsert(const QString& text);
    void applyInsets();

    RFTextViewDelegate* m_delegate = nullptr;
    QString m_placeHolder;
    QColor m_placeHolderTextColor{178, 224, 247};
    bool m_hasMarkedText = false;
    double m_lastHeight = 0;
};
