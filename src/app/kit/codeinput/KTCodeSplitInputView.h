#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class KTCodeSplitInputViewDelegate;
class QLineEdit;

// The entry field for short verification codes: a row of boxes, each marked by a line at its
// bottom, one character per box, a blinking cursor over the next box to fill and a placeholder
// while empty (the cursor then stands before it). The view draws everything itself over a
// hidden line edit that owns the keyboard focus and the editing.
class KTCodeSplitInputView : public QWidget {
    Q_OBJECT
public:
    explicit KTCodeSplitInputView(QWidget* parent = nullptr);
    ~KTCodeSplitInputView() override;

    // Not owned; the owner clears it before it goes away.
    void setDelegate(KTCodeSplitInputViewDelegate* delegate) { m_delegate = delegate; }

    void becomeResponder();
    // Gives up the keyboard; the hidden field keeps the focus, so keys still reach it.
    void resignResponder();
    // Whether the boxes have the focus and the keyboard.
    [[nodiscard]] bool isEditing() const;
    void clearInput();
    [[nodiscard]] QString text() const { return m_inputStr; }

    // Number of boxes and of characters; at least 1.
    void setLength(int length);
    [[nodiscard]] int length() const { return m_length; }
    // The input hints of the keyboard (digits by default); while they include Qt::ImhDigitsOnly
    // the view takes digits only.
    void setKeyboardType(Qt::InputMethodHints hints);
    void setSecureTextEntry(bool secure);
    void setPlaceholderText(const QString& text);
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setPlaceHolderTextColor(const QColor& color);
    void setBottomSpace(double space);
    void setBottomLineMargin(double margin);
    void setBottomLineHeight(double height);
    void setBottomLineColor(const QColor& color);
    void setShowCursor(bool show);
    void setCursorHieght(double height);
    void setCursorWidth(double width);
    void setCursorColor(const QColor& color);

    [[nodiscard]] double boxWidth() const;
    [[nodiscard]] double boxX(int index) const;
    // The cursor's frame; visible only while editing with the cursor switched on.
    [[nodiscard]] QRectF cursorFrame() const;
    [[nodiscard]] bool isCursorVisible() const;
    // The cursor's blink now: 1 while lit, 0 while dark. Each second from the moment it shows,
    // it is lit for 0.15 s, dark for 0.6 s and lit again for 0.25 s.
    [[nodiscard]] double cursorOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // With the digit keyboard (the default) only digits are taken, typed or pasted.
    void textEdited(const QString& edited);
    void updateCursor();
    void setCursorShown(bool shown);
    void scheduleBlink(double seconds);
    void notifyDelegate();

    QLineEdit* m_textField = nullptr;
    QWidget* m_cursorView = nullptr;
    KTCodeSplitInputViewDelegate* m_delegate = nullptr;
    QString m_inputStr;
    int m_length = 6;
    bool m_secureTextEntry = false;
    QString m_placeholderText;
    QFont m_font;
    QColor m_textColor = Qt::black;
    QColor m_placeHolderTextColor;
    double m_bottomSpace = 10;
    double m_bottomLineMargin = 10;
    double m_bottomLineHeight = 2;
    QColor m_bottomLineColor = Qt::black;
    bool m_showCursor = false;
    bool m_cursorShown = false;
    bool m_keyboardGivenUp = false;
    double m_cursorHeight = 20;
    double m_cursorWidth = 2;
    QColor m_cursorColor = Qt::black;
    bool m_blinkLit = false;
    quint64 m_blinkTask = 0;
};
