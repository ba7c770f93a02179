/*
 * Turns a message into a one-line summary and draws it on a rounded grey strip. setMessage() keeps
 * the message and its summary together, and paintEvent() lays the background down before the base
 * class draws the text over it.
 */
#include "WQReplayMessageLabel.h"

#include "RVMessageItem.h"
#include "UIFontCustomFont.h"
#include "WQMessageUtility.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kTextColor(128, 128, 128);
const QColor kBackgroundColor(247, 247, 247);
constexpr double kCornerRadius = 7;
constexpr int kEmojiOffset = 4;
} // namespace

WQReplayMessageLabel::WQReplayMessageLabel(QWidget* parent) : KzEmojiLabel(parent) {
    setIsKzELabel(true);
    setNumberOfLines(1);
    setLineBreakMode(LineBreakMode::TruncatingTail);
    setFont(UIFontCustomFont::systemFontOfSize(14));
    setTextColor(kTextColor);
    setIsNeedAtAndPoundSign(false);
    setDisableThreeCommon(true);
    setOrigin_y(kEmojiOffset);
    setAccessibleName(QStringLiteral("引用的消息"));
}

void WQReplayMessageLabel::setMessage(std::shared_ptr<RVMessageItem> message) {
    m_message = std::move(message);
    // A null message clears the strip: the summary becomes an empty string.
    m_contentS = m_message ? WQMessageUtility::backMessageIntroduction(*m_message) : QString();
    setText(m_contentS);
}

void WQReplayMessageLabel::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before the base class paints, since a widget takes
        // only one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // Insetting by 0.25, half the 0.5 pen width, keeps the outline inside the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), kCornerRadius, kCornerRadius);
        painter.fillPath(path, kBackgroundColor);
        painter.setPen(QPen(kBackgroundColor, 0.5));
        painter.drawPath(path);
    }
    KzEmojiLabel::paintEvent(event);
}
