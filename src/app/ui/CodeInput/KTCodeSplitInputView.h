#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class KTCodeSplitInputViewDelegate;
class QLineEdit;

// The entry field for short verification codes: a row of boxes, each marked by a line at its
// bottom, one character per box, a blinking cursor over the next box to fill and a placeholder
// while empty. The view draws everything itself over a hidden line edit that owns the keyboard
// focus and the editing.
class KTCodeSplitInputView : public QWidget {
    Q_OBJECT
public:
    explicit KTCodeSplitInputView(QWidget* parent = nullptr);
    ~KTCodeSplitInputView() override;

    // Not owned; the owner clears it before it goes away.
    void setDelegate(KTCodeSplitInputViewDelegate* delegate) { m_delegate = delegate; }

    void becomeResponder();
    void resignResponder();
    [[nodiscard]] bool isEditing() const;
    void clearInput();
    [[nodiscard]] QString text() const { return m_inputStr; }

    // Number of boxes and of characters; at least 1.
    void setLength(int length);
    [[nodiscard]] int length() const { return m_length; }
    // The input hints of the keyboard (digits by default).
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
    // The cursor's blink opacity now (1, 0, 0, 1, 1 at 0, 0.3, 0.6, 0.9 and 1 of each second).
    [[nodiscard]] double cursorOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited(const QString& text);
    void updateCursor();
    void setCursorShown(bool shown);
    void scheduleBlink();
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
    double m_cursorHeight = 20;
    double m_cursorWidth = 2;
    QColor m_cursorColor = Qt::black;
    double m_blinkStart = 0;
    quint64 m_blinkTask = 0;
};
