#pragma once

#include "RVTextField.h"
#include "UITableViewCell.h"

#include <functional>

class QLabel;
class RVCountDownButton;
class RVFindJobDetailItem;
class UIImageView;

// One row of the sign-up form, of one of four kinds: name, phone, SMS code (with the code
// button and its 60-second countdown) or years of experience (chosen by tapping the row). For a
// user who has signed up, the row shows what was sent, greyed and locked.
class RVFindJobDetailCell : public UITableViewCell, public RVTextFieldDelegate {
    Q_OBJECT
public:
    enum Kind : quint64 { KindName = 0, KindPhone = 1, KindCode = 2, KindAge = 3 };

    RVFindJobDetailCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                        QWidget* parent = nullptr);

    // Makes the row a row of the kind; a signed-up item also fills and locks it. The field's
    // text is otherwise left as it is.
    void configList(quint64 kind, RVFindJobDetailItem& detailItem);
    [[nodiscard]] QString inputContent() const;
    void configPhone(const QString& phone);
    void configAge(const QString& age);
    void becomeResponder();
    void enableCountBtn();
    void disableCountBtn();
    void beginCountBtn();

    void setClickCountBtnBlock(std::function<void()> block) { m_clickCountBtnBlock = std::move(block); }
    void setInputTextFieldDidChangedBlock(std::function<void(const QString&)> block) {
        m_inputTextFieldDidChangedBlock = std::move(block);
    }

    void rv_textFieldTextChange(RVTextField* textField) override;

    [[nodiscard]] quint64 cellType() const { return m_cellType; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] RVTextField* contentTextField() const { return m_contentTextField; }
    [[nodiscard]] UIImageView* indicatorView() const { return m_indicatorView; }
    [[nodiscard]] RVCountDownButton* countBtn() const { return m_countBtn; }

    [[nodiscard]] double fittingHeight(double width) override;

    static constexpr int kCountDownSeconds = 60;
    static constexpr int kCountBtnWidth = 80;
    static constexpr int kCountingBtnWidth = 75;
    static constexpr int kCountedBtnWidth = 105;
    static constexpr int kRowHeight = 61;

private:
    void setCountBtnWidth(int width);

    quint64 m_cellType = KindName;
    std::function<void()> m_clickCountBtnBlock;
    std::function<void(const QString&)> m_inputTextFieldDidChangedBlock;
    QLabel* m_nameLabel;
    RVTextField* m_contentTextField;
    UIImageView* m_indicatorView;
    RVCountDownButton* m_countBtn;
};
