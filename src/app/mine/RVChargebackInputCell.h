#pragma once

#include "UITableViewCell.h"

#include <functional>

class PlaceholderTextView;
class QLabel;

// The feedback form's remark row: "备注" over a text view of at most 2000 units. Every change
// is handed to the form; text past the limit is refused with a notice.
class RVChargebackInputCell : public UITableViewCell {
    Q_OBJECT
public:
    using TextChanged = std::function<void(const QString& text)>;

    explicit RVChargebackInputCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   const QString& reuseIdentifier = QStringLiteral("RVChargebackInputCell"));

    void setTextChangedBlock(TextChanged block) { m_textChangedBlock = std::move(block); }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] PlaceholderTextView* textView() const { return m_textView; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }

    static constexpr int kMaxLength = 2000;
    static constexpr double kHeight = 32 + 23 + 26 + 106 + 10;
    inline static const QString kLengthReachedText = QStringLiteral("已达到最大输入长度");

protected:
    void layoutContentView() override;

private:
    void commonInit();
    void textDidChange();

    QLabel* m_titleLabel = nullptr;
    PlaceholderTextView* m_textView = nullptr;
    TextChanged m_textChangedBlock;
    bool m_cutting = false;
};
