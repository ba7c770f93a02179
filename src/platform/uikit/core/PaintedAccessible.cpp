/*
 * Builds the accessibility tree for widgets that draw their own controls. Once installed, the
 * factory wraps each widget that is also a PaintedAccessibleSource in an element whose children
 * are the exposed child views first, then the painted items. Item elements are created on first
 * request and registered with QAccessible; the widget's element keeps their ids and deletes them
 * with itself. Both kinds of element ask the source for what they report and send presses back to
 * it.
 */
#include "PaintedAccessible.h"

#include "PaintedAccessibleItemDetails.h"
#include "UIAccessibility.h"
#include "UIAccessibleList.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// Declared early because each class uses the other; the item's window() and parent() are defined
// further down, where this class is complete.
class PaintedWidgetAccessible;

// One painted control inside a widget; it reads its state from the widget each time.
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedItemAccessible(PaintedWidgetAccessible* parent, QWidget* widget, int index)
        : m_parent(parent), m_widget(widget), m_index(index) {}

    // The source may offer fewer items than when this element was made: with index 5 and a count
    // now at 4 the element is invalid and answers with empty values. The widget is tested first,
    // as source() is null without it.
    [[nodiscard]] bool isValid() const override {
        return m_widget && m_index < source()->accessibleItemCount();
    }
    // A painted item has no QObject behind it, so it is known by its registered id, and its window
    // comes from the parent element.
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        if (t == QAccessible::Name) {
            return UIAccessibility::spokenText(item().name);
        }
        // The details interface is optional and unrelated to QWidget by inheritance, so it is
        // found with a cross cast. Without it the item has no value, and texts other than name and
        // value are always empty.
        const auto* details = dynamic_cast<const PaintedAccessibleItemDetails*>(m_widget.data());
        return t == QAccessible::Value && details ? details->accessibleItemValue(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    [[nodiscard]] QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect local = item().rect;
        // Only the corner needs mapping to the screen; the size stays as the source gave it.
        return QRect(m_widget->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] QAccessible::Role role() const override {
        return isValid() ? item().role : QAccessible::NoRole;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const PaintedAccessibleSource::Item current = item();
        state.selectable = current.selectable;
        state.selected = current.selected;
        // Visibility and scrolling are judged for the whole widget, not for the item's own
        // rectangle.
        state.invisible = !m_widget->isVisible();
        state.offscreen = UIAccessibleList::isScrolledOut(m_widget);
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the class has two bases, and the caller treats the void pointer as the
        // action interface, which does not start at the same address as this.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override {
        const auto* details = dynamic_cast<const PaintedAccessibleItemDetails*>(m_widget.data());
        // An item counts as pressable unless the widget's details say otherwise.
        if (!isValid() || (details && !details->isAccessibleItemPressable(m_index))) {
            return {};
        }
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            source()->accessiblePressItem(m_index);
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }

    [[nodiscard]] QList<QRect> lines() const {
        return isValid() ? source()->accessibleItemLines(m_index) : QList<QRect>();
    }

private:
    // Null once the widget is gone, so callers check isValid() before they use source() or item().
    [[nodiscard]] PaintedAccessibleSource* source() const {
        return dynamic_cast<PaintedAccessibleSource*>(m_widget.data());
    }
    [[nodiscard]] PaintedAccessibleSource::Item item() const { return source()->accessibleItem(m_index); }

    // A plain pointer is enough, since the parent's destructor deletes the item elements.
    PaintedWidgetAccessible* m_parent;
    QPointer<QWidget> m_widget;
    // The index in the source, which can differ from the position among the children when
    // listedItems() leaves an item out.
    int m_index;
};

class PaintedWidgetAccessible : public QAccessibleWidget {
public:
    PaintedWidgetAccessible(QWidget* widget, PaintedAccessibleSource* source)
        : QAccessibleWidget(widget, source->accessibleRole()), m_source(source) {}
    ~PaintedWidgetAccessible() override {
        // The item elements were registered by hand and belong to no QObject, so they have to be
        // deleted here by id.
        for (QAccessible::Id id : m_itemIds) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // A role given to the view (a tappable label is a button) wins over the painted text's own.
    [[nodiscard]] QAccessible::Role role() const override {
        return UIAccessibility::role(widget()).value_or(m_source->accessibleRole());
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.offscreen = state.offscreen || UIAccessibleList::isScrolledOut(widget());
        return state;
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        // What the widget itself provides comes first; the source only fills in a name, value or
        // description that is empty.
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            // A painted text breaks its lines with separator characters; a name is one line.
            text = UIAccessibility::spokenText(m_source->accessibleText());
        }
        if (t == QAccessible::Value && text.isEmpty()) {
            text = m_source->accessibleValue();
        }
        if (t == QAccessible::Description && text.isEmpty()) {
            text = m_source->accessibleDescription();
        }
        return text;
    }
    // Child positions run over the exposed views first and the listed items after them. child(),
    // indexOfChild() and childAt() must all keep to this order.
    [[nodiscard]] int childCount() const override { return widgetCount() + int(listedItems().size()); }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> views = childViews();
        if (index < views.size()) {
            return index >= 0 ? views.at(index) : nullptr;
        }
        // With two views and listed items 0 and 2, child 3 is position 1 in the list and so source
        // item 2. A position past the end yields -1 and then null.
        const int item = int(listedItems().value(index - views.size(), -1));
        if (item < 0) {
            return nullptr;
        }
        // child() is const in Qt's interface, yet the elements are made lazily, hence the cast.
        auto* self = const_cast<PaintedWidgetAccessible*>(this);
        // Fills every slot up to the wanted one, even for items not listed, so that a place in
        // m_itemIds equals the source index. Asking for item 2 first creates elements 0, 1 and 2.
        // Later calls return the same element for the same item.
        while (int(self->m_itemIds.size()) <= item) {
            auto* face = new PaintedItemAccessible(self, widget(), int(self->m_itemIds.size()));
            self->m_itemIds.push_back(QAccessible::registerAccessibleInterface(face));
        }
        return QAccessible::accessibleInterface(m_itemIds[size_t(item)]);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < m_itemIds.size(); ++i) {
            if (QAccessible::accessibleInterface(m_itemIds[i]) == child) {
                // Slot i belongs to source item i, which may have dropped out of the list since
                // its element was made; then it has no position and -1 is returned.
                const qsizetype listed = listedItems().indexOf(int(i));
                return listed < 0 ? -1 : widgetCount() + int(listed);
            }
        }
        return int(childViews().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const QList<int> items = listedItems();
        // Painted items are tried before child views, and where rectangles overlap the first
        // listed one wins. child() takes the position i, not the source index.
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (m_source->accessibleItem(items[i]).rect.contains(local)) {
                return child(widgetCount() + int(i));
            }
        }
        QAccessibleInterface* at = QAccessibleWidget::childAt(x, y);
        // A hit on a view that the source does not expose must not leak out as a child, because
        // child() would never return it.
        return childViews().contains(at) ? at : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (m_source->hasAccessiblePress() || UIAccessibility::hasPress(widget())) {
            names.prepend(pressAction());
        }
        if (m_source->isAccessibleAdjustable()) {
            names << increaseAction() << decreaseAction();
        }
        return names;
    }
    void doAction(const QString& name) override {
        // A press set on the view goes before the source's own, in line with role(), where the
        // view's role also wins. Names not handled here go on to QAccessibleWidget.
        if (name == pressAction() && UIAccessibility::hasPress(widget())) {
            UIAccessibility::press(widget());
            return;
        }
        if (name == pressAction() && m_source->hasAccessiblePress()) {
            m_source->accessiblePress();
            return;
        }
        if ((name == increaseAction() || name == decreaseAction()) && m_source->isAccessibleAdjustable()) {
            m_source->accessibleAdjust(name == increaseAction());
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    [[nodiscard]] QList<QAccessibleInterface*> childViews() const {
        QList<QAccessibleInterface*> views;
        // Calls the base class explicitly: the overridden childCount() and child() are themselves
        // built on this list and would recurse.
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* view = QAccessibleWidget::child(i);
            if (view && m_source->exposesChildView(qobject_cast<const QWidget*>(view->object()))) {
                views << view;
            }
        }
        return views;
    }
    [[nodiscard]] int widgetCount() const { return int(childViews().size()); }
    // The painted items a screen reader meets, by their index in the source. A text item that says
    // just what the widget's own element says (a label's whole text, which it also offers as one
    // item next to its links) is left out: the widget stands for it, so it is read once.
    [[nodiscard]] QList<int> listedItems() const {
        // Uses the resolved name, so a name set on the widget counts too. For the name "Read the
        // terms", a text item with the same words is dropped while a link "terms" stays, being no
        // static text. With an empty name nothing is dropped.
        const QString name = text(QAccessible::Name);
        QList<int> items;
        for (int i = 0; i < m_source->accessibleItemCount(); ++i) {
            const PaintedAccessibleSource::Item item = m_source->accessibleItem(i);
            if (item.role != QAccessible::StaticText || name.isEmpty() ||
                UIAccessibility::spokenText(item.name) != name) {
                items << i;
            }
        }
        return items;
    }

    // The same object as widget(), seen through its other base; not owned.
    PaintedAccessibleSource* m_source;
    std::vector<QAccessible::Id> m_itemIds;
};

QWindow* PaintedItemAccessible::window() const {
    return m_parent->window();
}

QAccessibleInterface* PaintedItemAccessible::parent() const {
    return m_parent;
}

QAccessibleInterface* paintedFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* source = dynamic_cast<PaintedAccessibleSource*>(object);
    // Null tells QAccessible that this factory does not handle the object, so others can.
    if (!widget || !source) {
        return nullptr;
    }
    return new PaintedWidgetAccessible(widget, source);
}

} // namespace

QList<QRect> paintedItemLines(QAccessibleInterface* element) {
    // The cast yields null for a null pointer or any other kind of element, which gives the empty
    // list.
    const auto* item = dynamic_cast<const PaintedItemAccessible*>(element);
    return item ? item->lines() : QList<QRect>();
}

void installPaintedAccessibleFactory() {
    // The static's initializer runs on the first call only, so repeated calls do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(paintedFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
