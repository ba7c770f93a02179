/*
 * Finds the link under a point and turns mouse and gesture events into taps and long presses on
 * it. A point is mapped to a line, then to a character index, then to a link, with an optional
 * search around the point when the direct test misses. m_activeLink carries a touch from press to
 * release: a press sets it, and leaving the link, a cancel or the release clears it. A tap goes to
 * the link's own block or else through the delegate and the label's own hook, while a long press
 * looks its link up afresh and does not use m_activeLink.
 */
#include "WQQelAttributedLabel.h"

#include "GestureCancel.h"
#include "UILongPressGestureRecognizer.h"
#include "UIView.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>

#include <cmath>

namespace {

// Tried from small to large, so a link close to the point is found before one farther away.
constexpr double kSearchRadii[] = {2.5, 5, 7.5, 12.5, 15};

} // namespace

// MARK: - hit testing

qsizetype WQQelAttributedLabel::characterIndexAtPoint(QPointF point) const {
    if (!QRectF(rect()).contains(point) || !m_attributedText) {
        return TextRange::kNotFound;
    }
    const QRectF textRect = textRectForBounds(QRectF(rect()), m_numberOfLines);
    if (!textRect.contains(point)) {
        return TextRange::kNotFound;
    }
    const auto frame = layoutFrame();
    if (!frame || frame->drawnLineCount() == 0) {
        return TextRange::kNotFound;
    }
    // Moves the point into the frame's coordinates, which start at the top left corner of the text
    // rectangle, as in paintEvent.
    const QPointF inFrame = point - textRect.topLeft();
    const auto& lines = frame->lines();
    // Stops at the drawn lines, so text that was laid out but is not shown cannot be hit.
    for (int i = 0; i < frame->drawnLineCount(); ++i) {
        const RichTextLine& line = lines[std::size_t(i)];
        const QPointF origin = line.drawOrigin();
        // Rounding outwards widens the line to whole units: a baseline at 20 with ascent 11.6 and
        // descent 3.2 covers 8 to 24 instead of 8.4 to 23.2.
        const double top = std::floor(origin.y() - line.ascent);
        const double bottom = std::ceil(origin.y() + line.descent);
        // Lines are tested from the top down, so a point above this line that matched no earlier
        // one lies in a gap, and the search can end.
        if (inFrame.y() < top) {
            return TextRange::kNotFound;
        }
        if (inFrame.y() <= bottom && inFrame.x() >= origin.x() && inFrame.x() <= origin.x() + line.width) {
            // The position passed on is relative to the start of this line's baseline, so y is
            // negative above the baseline.
            return frame->stringIndexForPosition(i,
                                                 QPointF(inFrame.x() - origin.x(), inFrame.y() - origin.y()));
        }
    }
    return TextRange::kNotFound;
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::linkAtCharacterIndex(qsizetype index) const {
    if (!m_attributedText || index < 0 || index >= m_attributedText->length()) {
        return nullptr;
    }
    // Searches from the end, so where links overlap the one added last wins.
    for (auto it = m_linkModels.crbegin(); it != m_linkModels.crend(); ++it) {
        if ((*it)->range().isFound() && (*it)->range().contains(index)) {
            return *it;
        }
    }
    return nullptr;
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::linkAtPoint(QPointF point) const {
    // The margin admits points just outside the label. The direct test rejects those, so they can
    // find a link only through the wider search below.
    const QRectF reach = QRectF(rect()).adjusted(-kLinkMargin, -kLinkMargin, kLinkMargin, kLinkMargin);
    if (m_linkModels.isEmpty() || !reach.contains(point)) {
        return nullptr;
    }
    if (auto link = linkAtCharacterIndex(characterIndexAtPoint(point))) {
        return link;
    }
    if (m_extendsLinkTouchArea) {
        for (const double radius : kSearchRadii) {
            if (auto link = linkAtRadius(radius, point)) {
                return link;
            }
        }
    }
    return nullptr;
}

// Probes above, below, left and right of the point, then the four diagonals, and returns the first
// link it meets. For radius 5, k is about 7.07, so a diagonal probe is moved by 7.07 both across
// and down.
WQQelAttributedLabelLinkPtr WQQelAttributedLabel::linkAtRadius(double radius, QPointF point) const {
    const double k = std::sqrt(2 * radius * radius);
    const QPointF probes[] = {{0, -radius}, {0, radius}, {-radius, 0}, {radius, 0},
                              {-k, -k},     {-k, k},     {k, k},       {k, -k}};
    for (const QPointF& probe : probes) {
        if (auto link = linkAtCharacterIndex(characterIndexAtPoint(point + probe)); link && link->result()) {
            return link;
        }
    }
    return nullptr;
}

bool WQQelAttributedLabel::containslinkAtPoint(QPointF point) const {
    return linkAtPoint(point) != nullptr;
}

bool WQQelAttributedLabel::takesTouchAtPoint(QPointF point) const {
    // The link search comes last because it needs the text layout, while the tests before it are
    // cheap and often settle the answer.
    return m_userInteractionEnabled && isVisible() && UIView::alpha(this) >= kMinimumHitAlpha &&
           containslinkAtPoint(point);
}

// MARK: - touches

bool WQQelAttributedLabel::touchesBegan(QPointF point) {
    // Also runs when no link was hit, which clears a link left over from an earlier touch.
    setActiveLink(linkAtPoint(point));
    return m_activeLink != nullptr;
}

bool WQQelAttributedLabel::touchesMoved(QPointF point) {
    if (!m_activeLink) {
        return false;
    }
    // Once the touch leaves its link the tap is lost: moving back does not make the link active
    // again, and the release then reports nothing.
    if (linkAtPoint(point) != m_activeLink) {
        setActiveLink(nullptr);
    }
    return true;
}

bool WQQelAttributedLabel::touchesCancelled() {
    if (!m_activeLink) {
        return false;
    }
    setActiveLink(nullptr);
    return true;
}

bool WQQelAttributedLabel::touchesEnded(QPointF) {
    if (!m_activeLink) {
        return false;
    }
    // This copy keeps the link alive while the block or the delegate runs, even if they change the
    // label's links.
    const WQQelAttributedLabelLinkPtr link = m_activeLink;
    if (link->linkTapBlock()) {
        // The link is still the active one while its block runs and is cleared afterwards. On the
        // delegate path below it is cleared before the call.
        link->linkTapBlock()(this, link);
        setActiveLink(nullptr);
        return true;
    }
    const std::optional<TextCheckingResult> result = link->result();
    setActiveLink(nullptr);
    bool served = false;
    if (result && m_delegate) {
        switch (result->resultType) {
        case TextCheckingType::Link:
            served = m_delegate->attributedLabelDidSelectLinkWithURL(this, result->url);
            break;
        case TextCheckingType::Address:
            served = m_delegate->attributedLabelDidSelectLinkWithAddress(this, result->components);
            break;
        case TextCheckingType::PhoneNumber:
            served = m_delegate->attributedLabelDidSelectLinkWithPhoneNumber(this, result->phoneNumber);
            break;
        case TextCheckingType::TransitInformation:
            served = m_delegate->attributedLabelDidSelectLinkWithTransitInformation(this, result->components);
            break;
        case TextCheckingType::Date:
            // The method with a time zone is asked first; if it declines, or there is no time
            // zone, the plain date method gets its turn.
            if (result->timeZone) {
                served = m_delegate->attributedLabelDidSelectLinkWithDate(
                    this, result->date, *result->timeZone, result->duration);
            }
            if (!served) {
                served = m_delegate->attributedLabelDidSelectLinkWithDate(this, result->date);
            }
            break;
        default:
            break;
        }
    }
    if (served) {
        return true;
    }
    // This hook sits between the typed delegate methods and the general one. It also receives an
    // empty result, as the switch above is skipped for a link without one.
    if (m_isKzELabel && didSelectLinkWithTextCheckingResult(result)) {
        return true;
    }
    if (m_delegate) {
        m_delegate->attributedLabelDidSelectLinkWithTextCheckingResult(this, result);
    }
    // The tap counts as handled even if nobody served it, so the release is accepted and does not
    // go on to the parent widget.
    return true;
}

bool WQQelAttributedLabel::didSelectLinkWithTextCheckingResult(const std::optional<TextCheckingResult>&) {
    return false;
}

void WQQelAttributedLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_userInteractionEnabled && touchesBegan(event->position())) {
        event->accept();
        return;
    }
    // An ignored press goes on to the parent widget, so clicks beside the links can still reach
    // what lies behind the label.
    event->ignore();
}

void WQQelAttributedLabel::mouseMoveEvent(QMouseEvent* event) {
    if (touchesMoved(event->position())) {
        event->accept();
        return;
    }
    event->ignore();
}

void WQQelAttributedLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A recogniser that took the touch ends it with a synthetic release: that is a cancel.
    const bool handled = isCancellingTouchInView() ? touchesCancelled() : touchesEnded(event->position());
    if (handled) {
        event->accept();
        return;
    }
    event->ignore();
}

bool WQQelAttributedLabel::event(QEvent* event) {
    if (event->type() == QEvent::TouchCancel) {
        // Clears the active link but does not consume the event, which still goes through
        // QWidget's handling.
        touchesCancelled();
    }
    return QWidget::event(event);
}

// MARK: - long press

bool WQQelAttributedLabel::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*,
                                                               const QPointF& windowPoint) {
    if (m_isNotLongPG) {
        return false;
    }
    // The recogniser gives the point in window coordinates, so it is mapped to the label, after
    // rounding to whole units: 10.6 becomes 11.
    return containslinkAtPoint(mapFrom(window(), windowPoint.toPoint()));
}

void WQQelAttributedLabel::longPressGestureDidFire(UIGestureRecognizer* recognizer) {
    // A long press passes through several states; reacting to Began alone reports it once.
    if (recognizer->state() != UIGestureRecognizer::State::Began) {
        return;
    }
    const QPointF point = recognizer->locationInView(this);
    const WQQelAttributedLabelLinkPtr link = linkAtPoint(point);
    if (!link) {
        return;
    }
    if (link->linkLongPressBlock()) {
        link->linkLongPressBlock()(this, link);
        return;
    }
    // The reference points into the link, which the local shared pointer keeps alive through the
    // delegate calls below.
    const auto& result = link->result();
    if (!result || !m_delegate) {
        return;
    }
    bool served = false;
    switch (result->resultType) {
    case TextCheckingType::Link:
        served = m_delegate->attributedLabelDidLongPressLinkWithURL(this, result->url, point);
        break;
    case TextCheckingType::Address:
        served = m_delegate->attributedLabelDidLongPressLinkWithAddress(this, result->components, point);
        break;
    case TextCheckingType::PhoneNumber:
        served = m_delegate->attributedLabelDidLongPressLinkWithPhoneNumber(this, result->phoneNumber, point);
        break;
    case TextCheckingType::TransitInformation:
        served = m_delegate->attributedLabelDidLongPressLinkWithTransitInformation(this, result->components,
                                                                                   point);
        break;
    case TextCheckingType::Date:
        // Same order as for a tap: the method with the time zone first, then the plain date.
        if (result->timeZone) {
            served = m_delegate->attributedLabelDidLongPressLinkWithDate(
                this, result->date, *result->timeZone, result->duration, point);
        }
        if (!served) {
            served = m_delegate->attributedLabelDidLongPressLinkWithDate(this, result->date, point);
        }
        break;
    default:
        break;
    }
    if (!served) {
        m_delegate->attributedLabelDidLongPressLinkWithTextCheckingResult(this, *result, point);
    }
}

// MARK: - copy

void WQQelAttributedLabel::copy() {
    // Replaces the clipboard's content with the string from text(), the same one encode stores
    // under "text"; styles and link targets are not put there.
    QApplication::clipboard()->setText(text());
}
