#pragma once

#include <QLineEdit>
#include <QPointer>

class RVTextField;

// What a form learns from its fields; every operation is optional.
class RVTextFieldDelegate {
public:
    virtual ~RVTextFieldDelegate() = default;
    virtual void rv_textFieldDidBeginEditing(RVTextField* textField) { Q_UNUSED(textField); }
    // After every change of the text by the user (not after setText).
    virtual void rv_textFieldTextChange(RVTextField* textField) { Q_UNUSED(textField); }
    virtual bool rv_textFieldShouldReturn(RVTextField* textField) {
        Q_UNUSED(textField);
        return true;
    }
    virtual void rv_textFieldDidEndEditing(RVTextField* textField) { Q_UNUSED(textField); }
    // The user tried to type past the maximum length.
    virtual void rv_textFieldDidMatchMaxPrice(RVTextField* textField) { Q_UNUSED(textField); }
};

// The forms' text field: an input kind that filters what may be typed or pasted, a length limit,
// and a view at its left (a caption) that the text starts after.
class RVTextField : public QLineEdit {
    Q_OBJECT
public:
    enum Type {
        kTypePlain = 0,
        kTypeDigits = 1,
        // Money: digits with at most one "." and two decimals.
        kTypeAmount = 3,
    };
    enum class ViewMode { Never, Always };

    explicit RVTextField(QWidget* parent = nullptr);

    void setTextFieldType(int type);
    [[nodiscard]] int textFieldType() const { return m_type; }
    // 0 or less: no limit.
    void setMaxLength(int length);
    void setRvDelegate(RVTextFieldDelegate* delegate) { m_delegate = delegate; }
    void setPlaceholderColor(const QColor& color);
    // The field owns the view; it is placed at its left edge, full height.
    void setLeftView(QWidget* view);
    [[nodiscard]] QWidget* leftView() const { return m_leftView; }
    void setLeftViewMode(ViewMode mode);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Filter;
    void layoutLeftView();

    RVTextFieldDelegate* m_delegate = nullptr;
    Filter* m_filter;
    QPointer<QWidget> m_leftView;
    ViewMode m_leftViewMode = ViewMode::Never;
    int m_type = kTypePlain;
};
