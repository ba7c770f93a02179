#pragma once

#include "PaintedAccessible.h"

#include <QList>
#include <QString>
#include <QWidget>

// The panel of the simulated keyboard: rows of keys with their captions, letters or symbols, or
// a number pad for a field that takes digits (a phone number, an amount).
// A tap on a key types into the focused widget (key press and release with the key's text); the
// panel never takes focus itself, so the field keeps editing.
class SoftKeyboardView : public QWidget, public PaintedAccessibleSource {
    Q_OBJECT
public:
    enum class KeyKind { Character, Backspace, Space, Return, SwitchLayer };
    // Which keys show: letters (with a layer of digits and symbols), digits alone, or digits
    // with a decimal point.
    enum class Pad { Letters, Digits, Decimal };
    // What the return key does, as its caption says: breaks the line (换行), ends the entry and
    // closes the keyboard (完成), searches (搜索) or sends (发送). The field does the searching
    // and the sending with the Return it is given.
    enum class ReturnKey { NewLine, Done, Search, Send };
    struct Key {
        QString caption;
        KeyKind kind = KeyKind::Character;
        QRectF rect;
    };

    explicit SoftKeyboardView(QWidget* parent = nullptr);

    [[nodiscard]] const QList<Key>& keys() const { return m_keys; }
    [[nodiscard]] bool showsSymbols() const { return m_symbols; }
    [[nodiscard]] Pad pad() const { return m_pad; }
    void setPad(Pad pad);
    // The pad a text input asks for through its input method hints.
    [[nodiscard]] static Pad padFor(const QWidget* input);
    [[nodiscard]] ReturnKey returnKey() const { return m_returnKey; }
    void setReturnKey(ReturnKey key);
    // The return key for a text input, after its return key type.
    [[nodiscard]] static ReturnKey returnKeyFor(const QWidget* input);
    // The key under a point of the panel, or -1.
    [[nodiscard]] int keyAt(QPointF point) const;
    // What a tap on the key does.
    void pressKey(int index);

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    [[nodiscard]] QString accessibleText() const override;
    [[nodiscard]] int accessibleItemCount() const override { return int(m_keys.size()); }
    [[nodiscard]] Item accessibleItem(int index) const override;
    void accessiblePressItem(int index) override { pressKey(index); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutKeys();
    void layoutNumberPad();
    void type(const Key& key);

    QList<Key> m_keys;
    int m_pressed = -1;
    bool m_symbols = false;
    Pad m_pad = Pad::Letters;
    ReturnKey m_returnKey = ReturnKey::NewLine;
};
