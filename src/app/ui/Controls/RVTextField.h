#pragma once

#include <QLineEdit>
#include <QPointer>

class RVTextField;

// What an RVTextField tells its owner; every operation is optional.
class RVTextFieldDelegate {
public:
    virtual ~RVTextFieldDelegate() = default;
    virtual void rv_textFieldDidBeginEditing(RVTextField* textField) { (void)textField; }
    // After every change of the text by the user (typed, deleted, pasted), once per change.
    virtual void rv_textFieldTextChange(RVTextField* textField) { (void)textField; }
    virtual bool rv_textFieldShouldReturn(RVTextField* textField) {
        (void)textField;
        return true;
    }
    virtual void rv_textFieldDidEndEditing(RVTextField* textField) { (void)textField; }
    virtual void rv_textFieldDidMatchMaxPrice(RVTextField* textField) { (void)textField; }
};

// The in-house text field with an input kind and a length limit. Kinds: 0 any text, 1 digits,
// 3 an amount of money (digits with at most one decimal point and two decimals). Typed and
// pasted text that the kind does not admit, or that passes the limit, is refused.
class RVTextField : public QLineEdit {
    Q_OBJECT
public:
    enum Type { TypeText = 0, TypeNumber = 1, TypeAmount = 3 };

    explicit RVTextField(QWidget* parent = nullptr);

    void setTextFieldType(int type);
    [[nodiscard]] int textFieldType() const { return m_type; }
    // 0 or less: no limit.
    void setMaxLength(int length);
    [[nodiscard]] int maxLength() const { return m_maxLength; }
    // The delegate is not owned; a null delegate silences the field.
    void setRvDelegate(RVTextFieldDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] RVTextFieldDelegate* rvDelegate() const { return m_delegate; }

    // Whether the kind admits the whole text.
    [[nodiscard]] static bool admits(int type, const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    static constexpr int kNoLimit = 32767; // the line edit's own default
    void applyLimits();

    int m_type = TypeText;
    int m_maxLength = 0;
    RVTextFieldDelegate* m_delegate = nullptr;
};
