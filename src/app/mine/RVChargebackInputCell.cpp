/*
 * Runs the remark row: a title over a text view whose changes are limited to kMaxLength and then
 * passed to the form. All edits arrive in textDidChange(), which may write the shortened text
 * back, so m_cutting keeps that write from being handled as another edit.
 */
#include "RVChargebackInputCell.h"

#include "PlaceholderTextView.h"
#include "RVMineViews.h"
#include "TextLimit.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIViewHUD.h"

#include <QApplication>
#include <QLabel>
#include <QTextCursor>

namespace {
constexpr double kNoticeDuration = 1.0;
} // namespace

RVChargebackInputCell::RVChargebackInputCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier) {
    commonInit();
}

void RVChargebackInputCell::commonInit() {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    m_titleLabel = RVMineViews::label(contentView(), UIFontCustomFont::boldSystemFontOfSize(19),
                                      UIColorXXKit::textBlackColor(), QStringLiteral("备注"));
    m_textView = new PlaceholderTextView(contentView());
    m_textView->setPlaceholder(QStringLiteral("输入备注内容"));
    m_textView->setFont(UIFontCustomFont::systemFontOfSize(17));
    m_textView->setTextColor(UIColorXXKit::textBlackColor());
    connect(m_textView, &PlaceholderTextView::textChanged, this, &RVChargebackInputCell::textDidChange);
}

void RVChargebackInputCell::textDidChange() {
    // setText() below raises textChanged again; without this return the form would be told twice
    // for one edit.
    if (m_cutting) {
        return;
    }
    QString text = m_textView->text();
    if (text.size() > kMaxLength) {
        // The local text is replaced too, so the form receives what the view shows: of 2003 pasted
        // units, the first 2000.
        text = cutToUnits(text, kMaxLength);
        m_cutting = true;
        m_textView->setText(text);
        // Replacing the text loses the caret's place, so it is put after the last unit kept.
        m_textView->moveCursor(QTextCursor::End);
        m_cutting = false;
        // Falls back to the row's own window when the application has no active one.
        if (QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : this->window()) {
            rv_showError(window, kLengthReachedText, kNoticeDuration);
        }
    }
    if (m_textChangedBlock) {
        m_textChangedBlock(text);
    }
}

void RVChargebackInputCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    m_titleLabel->setGeometry(20, 32, width - 40, 23);
    // Title top 32, its height 23 and a gap of 26 put the text view at y 81; with its 106 and 10
    // below, that makes the 197 of kHeight.
    m_textView->setGeometry(15, 32 + 23 + 26, width - 30, 106);
}
