#include "ChatToolBar.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "TextLimit.h"
#include "UIColorXXKit.h"

#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxPlainLines = 5;
constexpr double kScrollInset = 4;

} // namespace

ChatToolBar::ChatToolBar(QWidget* parent) : QWidget(parent) {
    initSubviews();
}

void ChatToolBar::initSubviews() {
    m_textView = new RFTextView(this);
    m_textView->setStyleSheet(QStringLiteral("QTextEdit { background: #FAFAFA; }"));
    m_textView->setDelegate(this);
    m_textView->setPlaceHolder(QStringLiteral("留言"));
    m_textView->setPlaceHolderTextColor(UIColorXXKit::colorWithHexString(QStringLiteral("B8B8B8")));
    m_textView->setGeometry(7, 0, DeviceProfile::current().screenWidth - 85, 30);
    connect(m_textView, &RFTextView::contentSizeChanged, this, &ChatToolBar::textViewContentSizeChanged);
}

void ChatToolBar::setTextViewPlaceHolder(const QString& placeHolder) {
    if (!placeHolder.isNull()) {
        m_textView->setPlaceHolder(placeHolder);
    }
}

void ChatToolBar::setTextViewPlaceHolderColor(const QColor& color) {
    if (color.isValid()) {
        m_textView->setPlaceHolderTextColor(color);
    }
}

void ChatToolBar::adjustTextViewContentSize() {
    m_currentText = m_textView->text();
    m_textView->setText(QString());
}

void ChatToolBar::resumeTextViewContentSize() {
    m_textView->setText(m_currentText);
}

bool ChatToolBar::textViewShouldBeginEditing(RFTextView*) {
    return true;
}

void ChatToolBar::textViewDidBeginEditing(RFTextView* textView) {
    if (m_delegate) {
        m_delegate->chatToolBarTextViewDidBeginEditing(textView);
    }
}

bool ChatToolBar::shouldChangeTextInRange(RFTextView* textView, int, int, const QString& text) {
    if (textView->text().size() >= m_maxNum && !text.isEmpty()) {
        return false;
    }
    if (text == QStringLiteral("\n")) {
        if (m_delegate) {
            m_currentText = QString();
            m_delegate->chatToolBarSendText(textView->text());
        }
        return false;
    }
    return true;
}

void ChatToolBar::textViewDidChange(RFTextView* textView) {
    if (m_cutting) {
        return;
    }
    if (!textView->hasMarkedText() && m_maxNum >= 1 && textView->text().size() > m_maxNum) {
        m_cutting = true;
        textView->setText(cutToUnits(textView->text(), m_maxNum));
        m_cutting = false;
    }
    m_currentText = textView->text();
    if (m_delegate) {
        m_delegate->chatToolBarTextViewDidChange(textView);
    }
}

void ChatToolBar::textViewDeleteBackward(RFTextView* textView) {
    if (m_delegate) {
        m_delegate->chatToolBarTextViewDeleteBackward(textView);
    }
}

void ChatToolBar::textViewContentSizeChanged() {
    const double limit = m_maxHeight + kBaseHeight;
    const double h = m_textView->fittingHeight();
    const double prev = m_previousTextViewHeight;
    if (!(h < prev || (prev != limit && !m_textView->text().isEmpty()))) {
        return;
    }
    const double step = std::min(h - prev, limit - prev);
    if (step != 0) {
        adjustTextViewHeightBy(step);
        m_previousTextViewHeight = std::min(h, limit);
    }
    if (m_previousTextViewHeight == limit) {
        QPointer<RFTextView> textView(m_textView);
        dispatch::mainAfter(
            0.01,
            [textView] {
                if (textView) {
                    textView->scrollToEnd();
                }
            },
            this);
    }
}

void ChatToolBar::adjustTextViewHeightBy(double step) {
    QRect frame = m_textView->geometry();
    frame.setHeight(int(std::round(frame.height() + step)));
    m_textView->setGeometry(frame);
    const QString text = m_textView->text();
    const int lines = std::max(m_textView->numberOfLinesOfText(), int(text.count(u'\n')) + 1);
    const int inset = lines > kMaxPlainLines ? int(kScrollInset) : 0;
    m_textView->setContentInsets(inset, inset);
    if (lines >= kMaxPlainLines + 1) {
        m_textView->scrollToEnd();
    }
    if (step <= 0 || frame.height() >= kBaseHeight) {
        if (m_delegate) {
            m_delegate->chatToolBarFrameChange(step, std::max<double>(frame.height(), kBaseHeight));
        }
    }
}
