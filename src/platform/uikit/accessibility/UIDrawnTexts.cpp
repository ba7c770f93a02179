#include "UIDrawnTexts.h"

#include "UIAccessibility.h"
#include "UIView.h"

#include <QAccessible>
#include <QWidget>

#include <unordered_map>

namespace {

// Below this a view is faded out, as for the keyboard's stops.
constexpr double kFadedOutAlpha = 0.01;

bool fadedOut(const QWidget* view) {
    for (const QWidget* up = view; up; up = up->parentWidget()) {
        if (UIView::alpha(up) < kFadedOutAlpha) {
            return true;
        }
        if (up->isWindow()) {
            break;
        }
    }
    return false;
}

// The window's element leaves out what a presented screen or a modal panel lies over: a person
// sees it only through the dimming, and a screen reader cannot move to it.
bool covered(const QWidget* label) {
    const QWidget* window = label->window();
    const QWidget* top = label;
    while (top->parentWidget() && top->parentWidget() != window) {
        top = top->parentWidget();
    }
    QAccessibleInterface* windowElement = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(window));
    QAccessibleInterface* topElement = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(top));
    return top != window && windowElement && topElement && windowElement->indexOfChild(topElement) < 0;
}

bool seen(QWidget* label, QWidget* root) {
    if (!label->isVisible() || label->window() != root->window() || fadedOut(label) || covered(label)) {
        return false;
    }
    const QRect rootArea(label->mapFrom(root, QPoint(0, 0)), root->size());
    return !(label->visibleRegion() & rootArea).isEmpty();
}

// An element in the tree by the view it stands for: what it says, and the nearest element with
// a view above it. Painted parts (a link, a key) have no view: what they say counts for the
// view they are drawn in.
struct Carrier {
    QStringList says;
    const QWidget* above = nullptr;
};
using Carriers = std::unordered_map<const QWidget*, Carrier>;

void collect(QAccessibleInterface* element, const QWidget* above, QStringList* drawnIn, Carriers& carriers) {
    if (!element || !element->isValid() || element->state().invisible) {
        return;
    }
    QStringList says{element->text(QAccessible::Name), element->text(QAccessible::Description)};
    // A value is read out only as the text of an element that has one (a field); a button's or
    // a group's value reaches no screen reader.
    if (element->textInterface()) {
        says << element->text(QAccessible::Value);
    }
    if (const auto* view = qobject_cast<const QWidget*>(element->object())) {
        Carrier& carrier = carriers[view]; // stays put while the map grows
        carrier = {says, above};
        above = view;
        drawnIn = &carrier.says;
    } else if (drawnIn) {
        *drawnIn += says;
    }
    for (int i = 0; i < element->childCount(); ++i) {
        collect(element->child(i), above, drawnIn, carriers);
    }
}

bool carried(const QWidget* label, const QString& text, const QWidget* root, const Carriers& carriers) {
    // The nearest view in the tree: the label itself, or what holds it without listing it.
    auto at = carriers.end();
    for (const QWidget* view = label; view && at == carriers.end(); view = view->parentWidget()) {
        at = carriers.find(view);
        if (view == root) {
            break;
        }
    }
    while (at != carriers.end()) {
        for (const QString& said : at->second.says) {
            if (UIAccessibility::says(said, text)) {
                return true;
            }
        }
        at = carriers.find(at->second.above);
    }
    return false;
}

} // namespace

QList<UIDrawnTexts::Drawn> UIDrawnTexts::onScreen(QWidget* root) {
    QList<Drawn> drawn;
    if (!root) {
        return drawn; // as the tree of no view has no element
    }
    QList<QWidget*> views{root};
    views += root->findChildren<QWidget*>();
    for (QWidget* view : views) {
        const QString text = UIAccessibility::paintedText(view).trimmed();
        if (!text.isEmpty() && seen(view, root)) {
            drawn.append({view, text});
        }
    }
    return drawn;
}

QList<UIDrawnTexts::Drawn> UIDrawnTexts::unread(QWidget* root) {
    Carriers carriers;
    collect(QAccessible::queryAccessibleInterface(root), nullptr, nullptr, carriers);
    QList<Drawn> unread;
    for (const Drawn& drawn : onScreen(root)) {
        if (!carried(drawn.label, drawn.text, root, carriers)) {
            unread << drawn;
        }
    }
    return unread;
}
