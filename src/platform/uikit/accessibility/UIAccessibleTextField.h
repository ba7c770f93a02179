#pragma once

#include <QAccessibleWidget>

class QLineEdit;

// A one-line field. Named by its accessible name, else its label (a QLabel buddy), else its
// placeholder, as the phone platform names a field; its value is the text (dots for a secret).
// Edits from the screen reader go through the field's own editing, so textEdited() handlers
// (formatting, filtering) run as they do for typed keys.
class UIAccessibleTextField : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit UIAccessibleTextField(QLineEdit* field);

    void* interface_cast(QAccessible::InterfaceType t) override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;

    // Text interface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    [[nodiscard]] QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Editable text interface.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    [[nodiscard]] QLineEdit* field() const;
    // The text as the screen reader may read it.
    [[nodiscard]] QString shownText() const;
};
