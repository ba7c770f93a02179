#pragma once

#include "PlaceholderTextView.h"
#include "RichAttributedString.h"

#include <QPointer>

class UIEditMenu;

// The composer's text field. Besides plain text it holds inline items (emoji pictures and
// @-mention chips) as object replacement characters carrying their WQTextAttachment, drawn as
// their pictures. attributedText() gives the whole content back with the items.
class WQAttributedTextView : public PlaceholderTextView {
    Q_OBJECT
public:
    explicit WQAttributedTextView(QWidget* parent = nullptr);

    [[nodiscard]] RichAttributedString attributedText() const;
    [[nodiscard]] RichAttributedString attributedSubstring(qsizetype location, qsizetype length) const;
    // Replaces the content; every run in the field's font.
    void setAttributedText(const RichAttributedString& text);
    [[nodiscard]] qsizetype textLength() const;
    [[nodiscard]] qsizetype caretLocation() const;
    void setCaretLocation(qsizetype location);
    [[nodiscard]] qsizetype selectionLength() const;

    // The height that all the text needs, with the insets: the field's content size.
    [[nodiscard]] double contentHeight() const;
    // Whether text lies below what shows, and scrolling there.
    [[nodiscard]] bool hasContentBelow() const;
    void scrollToEnd();

    // While set, the edit menu is that responder's to decide: the field answers no action.
    [[nodiscard]] QObject* inputNextResponder() const { return m_inputNextResponder; }
    void setInputNextResponder(QObject* responder) { m_inputNextResponder = responder; }
    [[nodiscard]] bool canPerformCopy() const;

    // The selection as plain text: a mention chip as "@NAME", an emoji picture as its file name.
    [[nodiscard]] QString copyTextOfSelection() const;
    // Puts copyTextOfSelection() on the clipboard; nothing for an empty selection.
    void copySelection();

    // Asked before the user's typing changes the text; a refusal drops the keystroke.
    using ChangeFilter =
        std::function<bool(qsizetype location, qsizetype length, const QString& replacement)>;
    void setChangeFilter(ChangeFilter filter) { m_changeFilter = std::move(filter); }
    // Asked before the field takes focus from the user, with how the focus came.
    using BeginFilter = std::function<bool(Qt::FocusReason reason)>;
    void setShouldBeginEditing(BeginFilter filter) { m_shouldBegin = std::move(filter); }
    // Fills the edit menu each time it opens; without one the field offers Qt's own menu.
    using EditMenuBuilder = std::function<void(UIEditMenu* menu)>;
    void setEditMenuBuilder(EditMenuBuilder builder) { m_editMenuBuilder = std::move(builder); }
    // The edit menu at a point of the field (a right click or a held press opens it there),
    // just above the field; the menu key and Shift+F10 open it at the caret with its first item
    // highlighted (fromKeyboard).
    void showEditMenu(const QPoint& at, bool fromKeyboard = false);
    void showEditMenuAtCaret();
    [[nodiscard]] UIEditMenu* editMenu() const;

signals:
    void contentHeightChanged(double newHeight, double oldHeight);
    // Editing began or ended (focus in or out), and a change made by the user's typing or paste.
    void didBeginEditing();
    void didEndEditing();
    // A press on the field while it already has the focus.
    void pressedWhileFocused();
    void userDidChangeText();
    // Shift+Return: the user asks for a line break (Return alone sends).
    void lineFeedRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override;
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override;

private:
    void checkContentHeight();
    // Runs a user edit and reports it when it changed the text.
    void userEdit(const std::function<void()>& edit);
    [[nodiscard]] bool allowsChange(qsizetype location, qsizetype length, const QString& replacement) const;

    QPointer<QObject> m_inputNextResponder;
    ChangeFilter m_changeFilter;
    BeginFilter m_shouldBegin;
    EditMenuBuilder m_editMenuBuilder;
    QPointer<UIEditMenu> m_editMenu;
    double m_lastContentHeight = -1;
};
