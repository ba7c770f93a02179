/*
 * Presents the label to the screen reader as a list of elements, the links first and the whole
 * label last. The list is built on first request and cached under the lock, and the item functions
 * address it by index. Later requests re-measure the cached rectangles but keep names and values.
 * A press resolves the element's range back to a link and then follows the touch path.
 */
#include "WQQelAttributedLabel.h"
#include "WQQelAttributedLabelPrivate.h"

// MARK: - accessibility

QList<QelAccessibilityElement> WQQelAttributedLabel::accessibilityElements() const {
    std::lock_guard guard(d->lock);
    if (d->accessibilityElements) {
        // Where a link is drawn follows the label's size, insets and alignment, which change
        // without its text: measured now, not when the elements were made.
        QList<QelAccessibilityElement> elements = *d->accessibilityElements;
        for (QelAccessibilityElement& element : elements) {
            // A rectangle supplied through setAccessibilityElements() for this label is replaced
            // too; elements of other widgets keep theirs.
            if (element.superview == this) {
                element.boundingRect =
                    element.isLink ? boundingRectForCharacterRange(element.range) : QRectF(rect());
            }
        }
        return elements;
    }
    QList<QelAccessibilityElement> elements;
    const QString source = text();
    for (const auto& link : m_linkModels) {
        const TextRange range = link->range();
        if (!range.isFound()) {
            continue;
        }
        const QString name = source.mid(range.location, range.length);
        // A range of length zero or past the end of the text gives an empty name. Skipping it
        // shifts later indexes: if the second of three links is dropped, the third becomes item 1,
        // so an item index is not an index into m_linkModels.
        if (name.isEmpty()) {
            continue;
        }
        const QString value = link->accessibilityValue();
        QelAccessibilityElement element;
        element.superview = const_cast<WQQelAttributedLabel*>(this);
        element.boundingRect = boundingRectForCharacterRange(range);
        element.accessibilityLabel = name;
        // A value equal to the name is left empty so it is not reported twice.
        element.accessibilityValue = value != name ? value : QString();
        element.isLink = true;
        element.range = range;
        elements.append(element);
    }
    QelAccessibilityElement whole;
    whole.superview = const_cast<WQQelAttributedLabel*>(this);
    whole.boundingRect = QRectF(rect());
    whole.accessibilityLabel = accessibleName().isEmpty() ? text() : accessibleName();
    elements.append(whole);
    d->accessibilityElements = elements;
    return elements;
}

void WQQelAttributedLabel::setAccessibilityElements(
    const std::optional<QList<QelAccessibilityElement>>& elements) {
    std::lock_guard guard(d->lock);
    // nullopt drops the cache and the next request rebuilds it, while an empty list is kept and
    // reports no items.
    d->accessibilityElements = elements;
}

int WQQelAttributedLabel::accessibleItemCount() const {
    return int(accessibilityElements().size());
}

PaintedAccessibleSource::Item WQQelAttributedLabel::accessibleItem(int index) const {
    const QList<QelAccessibilityElement> elements = accessibilityElements();
    if (index < 0 || index >= elements.size()) {
        return {};
    }
    const QelAccessibilityElement& element = elements.at(index);
    Item item;
    item.name = element.accessibilityLabel;
    item.role = element.isLink ? QAccessible::Link : QAccessible::StaticText;
    // Rounds outwards, so a span from 10.4 to 20.2 becomes 10 to 21.
    item.rect = element.boundingRect.toAlignedRect();
    return item;
}

QString WQQelAttributedLabel::accessibleItemValue(int index) const {
    // An index out of range yields a default element, hence an empty value.
    return accessibilityElements().value(index).accessibilityValue;
}

bool WQQelAttributedLabel::isAccessibleItemPressable(int index) const {
    return accessibilityElements().value(index).isLink;
}

void WQQelAttributedLabel::accessiblePressItem(int index) {
    const QList<QelAccessibilityElement> elements = accessibilityElements();
    if (index < 0 || index >= elements.size() || !elements.at(index).isLink) {
        return;
    }
    // Exactly what a tap on the link does: press it, then release it on the spot.
    const TextRange range = elements.at(index).range;
    const WQQelAttributedLabelLinkPtr link = linkAtCharacterIndex(range.location);
    if (!link) {
        return;
    }
    setActiveLink(link);
    // The point is (0, 0), not a spot on the link, so the link must already be active here.
    touchesEnded({});
}
