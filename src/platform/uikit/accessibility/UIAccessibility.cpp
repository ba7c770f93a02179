#include "UIAccessibility.h"

#include "NotificationCenter.h"
#include "PaintedAccessible.h"
#include "ProgressHUD.h"
#include "UIAccessibilityAudit.h"
#include "UIAccessibleButton.h"
#include "UIAccessibleCell.h"
#include "UIAccessibleLabel.h"
#include "UIAccessibleList.h"
#include "UIAccessibleTab.h"
#include "UIAccessibleTextField.h"
#include "UIAccessibleView.h"
#include "UICollectionView.h"
#include "UICollectionViewCell.h"
#include "UIKeyboardNavigation.h"
#include "UITabBar.h"
#include "UITabBarButton.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* kReadingOrderProperty = "uiChildrenInReadingOrder";
constexpr const char* kRowControlProperty = "uiRowControl";
constexpr const char* kElementsHiddenProperty = "uiAccessibilityElementsHidden";
constexpr const char* kSelectedProperty = "uiAccessibilitySelected";
constexpr const char* kFillingProperty = "uiAccessibilityFillingAnotherRow";
constexpr const char* kNameChangedUnseenProperty = "uiAccessibilityNameChangedUnseen";

// Tells of a name that changed while its view did not show, once the view shows.
class UnseenNameChanges : public QObject {
public:
    static UnseenNameChanges& shared() {
        static UnseenNameChanges instance;
        return instance;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->property(kNameChangedUnseenProperty).toBool()) {
            watched->setProperty(kNameChangedUnseenProperty, QVariant());
            watched->removeEventFilter(this);
            QAccessibleEvent changed(watched, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
        }
        return false;
    }
};

struct GivenRole {
    QAccessible::Role role;
    std::function<void()> press;
};

// Roles given with setRole(). An entry goes when its view emits destroyed(), before the view's
// last events, so no interface is made from it for a half-destroyed view.
QHash<const QWidget*, GivenRole>& roleTable() {
    static QHash<const QWidget*, GivenRole> table;
    return table;
}

struct NameParts {
    QStringList parts;
    QString separator;
};

// Names given with setNameParts(); an entry goes with its view, as a role does.
QHash<const QWidget*, NameParts>& namePartsTable() {
    static QHash<const QWidget*, NameParts> table;
    return table;
}

// A view of our own built on QWidget alone, which Qt would give a plain interface: no Qt class
// with an interface of its own (a label, a button, a field) lies between it and QWidget.
bool isPlainView(const QWidget* widget) {
    for (const QMetaObject* meta = widget->metaObject(); meta && meta != &QWidget::staticMetaObject;
         meta = meta->superClass()) {
        if (meta->className()[0] == 'Q') {
            return false;
        }
    }
    return true;
}

QAccessibleInterface* kitInterfaceFactory(const QString&, QObject* object) {
    // Inside ~QWidget the object's class is QWidget again, so the casts below fail for it.
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        return nullptr;
    }
    if (UIAccessibility::isRowControl(widget)) {
        return new UIAccessibleRowPart(widget);
    }
    if (qobject_cast<ProgressHUD*>(widget)) {
        return new UIAccessibleHUD(widget);
    }
    if (const auto role = UIAccessibility::role(widget)) {
        return new UIAccessibleView(widget, *role);
    }
    if (widget->property(kElementsHiddenProperty).isValid()) {
        return new UIAccessibleHideableView(widget);
    }
    if (widget->property(kReadingOrderProperty).toBool()) {
        return new UIAccessibleReadingOrderView(widget);
    }
    if (auto* tab = qobject_cast<UITabBarButton*>(widget)) {
        return new UIAccessibleTab(tab);
    }
    if (qobject_cast<UITableViewCell*>(widget) || qobject_cast<UICollectionViewCell*>(widget)) {
        return new UIAccessibleCell(widget);
    }
    if (qobject_cast<UITableView*>(widget) || qobject_cast<UICollectionView*>(widget)) {
        return new UIAccessibleList(widget);
    }
    if (isPlainView(widget) && UIAccessibleList::listAround(widget)) {
        return new UIAccessibleListEntry(widget);
    }
    if (isPlainView(widget) && UIAccessibleRowInterior::rowAround(widget)) {
        return new UIAccessibleRowInterior(widget);
    }
    if (qobject_cast<UIWindow*>(widget)) {
        return new UIAccessibleWindow(widget);
    }
    if (qobject_cast<UITabBar*>(widget)) {
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return new UIAccessibleButton(button);
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return new UIAccessibleLabel(label);
    }
    auto* field = qobject_cast<QLineEdit*>(widget);
    // A spin box's inner field is part of the spin box's own interface.
    if (field && field->objectName() != QLatin1String("qt_spinbox_lineedit")) {
        return new UIAccessibleTextField(field);
    }
    return nullptr;
}

} // namespace

void UIAccessibility::install() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    // Factories installed later are asked first, so this one comes before the stock widget
    // interfaces that QApplication installed.
    QAccessible::installFactory(kitInterfaceFactory);
    UIKeyboardNavigation::install();
}

void UIAccessibility::setRole(QWidget* view, QAccessible::Role role, std::function<void()> press) {
    install();
    const bool known = roleTable().contains(view);
    if (!known) {
        QObject::connect(view, &QObject::destroyed, [view] { roleTable().remove(view); });
    }
    roleTable().insert(view, {role, std::move(press)});
    if (!known) {
        // An interface Qt made for the view before it had a role would stay in Qt's cache.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
        if (made && !dynamic_cast<UIAccessibleView*>(made)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
}

void UIAccessibility::setChildrenInReadingOrder(QWidget* view) {
    install();
    view->setProperty(kReadingOrderProperty, true);
    // An interface Qt made for the view before would stay in Qt's cache.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
    if (made && !dynamic_cast<UIAccessibleReadingOrderView*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void UIAccessibility::setSelected(QWidget* view, bool selected) {
    const bool was = isSelected(view);
    view->setProperty(kSelectedProperty, selected);
    if (was != selected && view->isVisible() && !view->property(kFillingProperty).toBool()) {
        QAccessible::State changed;
        changed.selected = true;
        changed.checked = role(view) == QAccessible::CheckBox;
        QAccessibleStateChangeEvent event(view, changed);
        QAccessible::updateAccessibility(&event);
        // The AT-SPI bridge passes a state change on only for checked, active and enabled: a
        // selection event is what reaches a screen reader as the element's selected state.
        QAccessibleEvent selection(view, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
    }
}

void UIAccessibility::setShowingAnotherRow(QWidget* view, bool filling) {
    view->setProperty(kFillingProperty, filling ? QVariant(true) : QVariant());
}

bool UIAccessibility::isSelected(const QWidget* view) {
    return view->property(kSelectedProperty).toBool();
}

bool UIAccessibility::isSelectable(const QWidget* view) {
    return view->property(kSelectedProperty).isValid();
}

void UIAccessibility::setElementsHidden(QWidget* view, bool hidden) {
    install();
    const bool known = view->property(kElementsHiddenProperty).isValid();
    if (known && elementsHidden(view) == hidden) {
        return;
    }
    view->setProperty(kElementsHiddenProperty, hidden);
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
    if (!known && made && !dynamic_cast<UIAccessibleHideableView*>(made)) {
        // An interface Qt made for the view before would stay in Qt's cache.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        made = QAccessible::queryAccessibleInterface(view);
    }
    if (made && view->isVisible()) {
        QAccessible::State changed;
        changed.invisible = true;
        QAccessibleStateChangeEvent event(view, changed);
        QAccessible::updateAccessibility(&event);
    }
}

bool UIAccessibility::elementsHidden(const QWidget* view) {
    return view->property(kElementsHiddenProperty).toBool();
}

void UIAccessibility::setRowControl(QWidget* row, QWidget* control) {
    install();
    Q_ASSERT(row->isAncestorOf(control));
    control->setProperty(kRowControlProperty, true);
    // An interface Qt made for the control before would stay in Qt's cache.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control);
    if (made && !dynamic_cast<UIAccessibleRowPart*>(made)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

QWidget* UIAccessibility::rowControl(const QWidget* row) {
    const QList<QWidget*> inside = row->findChildren<QWidget*>();
    const auto found = std::find_if(inside.begin(), inside.end(), isRowControl);
    return found == inside.end() ? nullptr : *found;
}

bool UIAccessibility::isRowControl(const QWidget* view) {
    return view->property(kRowControlProperty).toBool();
}

std::optional<QAccessible::Role> UIAccessibility::role(const QWidget* view) {
    const auto found = roleTable().constFind(view);
    if (found == roleTable().constEnd()) {
        return std::nullopt;
    }
    return found->role;
}

bool UIAccessibility::hasPress(const QWidget* view) {
    const auto found = roleTable().constFind(view);
    return found != roleTable().constEnd() && found->press;
}

void UIAccessibility::press(QWidget* view) {
    const auto found = roleTable().constFind(view);
    if (found != roleTable().constEnd() && found->press) {
        const std::function<void()> press = found->press; // the press may change the table
        press();
    }
}

bool UIAccessibility::holdsModalPanel(const QWidget* view) {
    for (auto it = roleTable().constBegin(); it != roleTable().constEnd(); ++it) {
        const QWidget* panel = it.key();
        const bool modal = it->role == QAccessible::Dialog || it->role == QAccessible::AlertMessage;
        if (modal && (panel == view || view->isAncestorOf(panel)) && panel->isVisibleTo(view) &&
            view->isVisible()) {
            return true;
        }
    }
    return false;
}

void UIAccessibility::setNameParts(QWidget* view, const QStringList& parts, const QString& separator) {
    auto found = namePartsTable().find(view);
    if (found == namePartsTable().end()) {
        QObject::connect(view, &QObject::destroyed, [view] { namePartsTable().remove(view); });
        found = namePartsTable().insert(view, {});
    } else if (found->parts == parts && found->separator == separator) {
        return;
    }
    *found = {parts, separator};
    // As setAccessibleName() tells of a new name, whether the view shows or not.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(view, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QStringList UIAccessibility::nameParts(const QWidget* view) {
    return namePartsTable().value(view).parts;
}

QString UIAccessibility::givenName(const QWidget* view) {
    if (!view->accessibleName().isEmpty()) {
        return view->accessibleName();
    }
    const auto found = namePartsTable().constFind(view);
    return found == namePartsTable().constEnd() ? QString() : found->parts.join(found->separator);
}

bool UIAccessibility::hasGivenName(const QWidget* view) {
    if (!view->accessibleName().isEmpty()) {
        return true;
    }
    const auto found = namePartsTable().constFind(view);
    if (found == namePartsTable().constEnd() || found->parts.isEmpty()) {
        return false;
    }
    // The joined length, without joining.
    qsizetype length = found->separator.size() * (found->parts.size() - 1);
    for (const QString& part : found->parts) {
        length += part.size();
    }
    return length > 0;
}

void UIAccessibility::postNameChanged(QWidget* view) {
    if (view->isVisible()) {
        QAccessibleEvent changed(view, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    } else if (!view->property(kNameChangedUnseenProperty).toBool()) {
        view->setProperty(kNameChangedUnseenProperty, true);
        view->installEventFilter(&UnseenNameChanges::shared());
    }
}

void UIAccessibility::postAlert(QWidget* view) {
    QAccessibleEvent alert(view, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    NotificationCenter::defaultCenter().post(
        kAlertNotification, {},
        {{kAlertLabelKey, UIAccessibilityAudit::label(QAccessible::queryAccessibleInterface(view))}});
}

QString UIAccessibility::spokenText(const QString& text) {
    QString said = text;
    said.replace(QChar::LineSeparator, QLatin1Char(' '))
        .replace(QChar::ParagraphSeparator, QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return said.simplified();
}

bool UIAccessibility::isPlainName(const QString& name) {
    return !name.contains(QChar::LineSeparator) && !name.contains(QChar::ParagraphSeparator) &&
           !Qt::mightBeRichText(name);
}

namespace {

// A list's rows in screen order; other views' subviews in the order they were made. Reused
// rows are made in any order, so a page of a list read by the order of its views could run
// backwards after a reload.
QList<const QWidget*> subviewsToRead(const QWidget* view) {
    QList<const QWidget*> views;
    if (qobject_cast<const UITableView*>(view) || qobject_cast<const UICollectionView*>(view)) {
        for (const QWidget* entry : UIAccessibleList::entriesOf(view)) {
            views << entry;
        }
        return views;
    }
    for (const QObject* child : view->children()) {
        if (const auto* widget = qobject_cast<const QWidget*>(child)) {
            views << widget;
        }
    }
    return views;
}

// What a view draws as text of its own: drawnText() or paintedText().
using DrawnBy = QString (*)(const QWidget*);

// Depth first: a label's text, the text a painted label draws, or the name given to a view (an
// unread badge says "3条未读", not the "3" it shows).
void collectLabel(const QWidget* widget, const QWidget* root, QStringList& parts,
                  DrawnBy drawnBy = UIAccessibility::drawnText);

void collectLabels(const QWidget* view, const QWidget* root, QStringList& parts,
                   DrawnBy drawnBy = UIAccessibility::drawnText) {
    for (const QWidget* widget : subviewsToRead(view)) {
        if (!widget->isWindow() && widget->isVisibleTo(root)) {
            collectLabel(widget, root, parts, drawnBy);
        }
    }
}

bool isLabel(const QWidget* widget) {
    const auto* painted = dynamic_cast<const PaintedAccessibleSource*>(widget);
    return qobject_cast<const QLabel*>(widget) ||
           (painted && painted->accessibleRole() == QAccessible::StaticText);
}

void collectLabel(const QWidget* widget, const QWidget* root, QStringList& parts, DrawnBy drawnBy) {
    const QString given = UIAccessibility::givenName(widget);
    const QString text = given.isEmpty() ? drawnBy(widget) : given;
    if (text.isEmpty() && !isLabel(widget)) {
        collectLabels(widget, root, parts, drawnBy);
        return;
    }
    if (const QString said = UIAccessibility::spokenText(text); !said.isEmpty()) {
        parts << said;
    }
}

// Line and paragraph separators included.
QString withoutSpaces(QString text) {
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

// The runs of letters and digits, which a spoken form keeps while it may reword the marks
// between them ("¥47.8 ¥62.14" said as "¥47.8，原价¥62.14").
QStringList wordsOf(const QString& text) {
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty()) {
        words << word;
    }
    return words;
}

} // namespace

QString UIAccessibility::labelsText(const QWidget* view) {
    QStringList parts;
    collectLabels(view, view, parts);
    return parts.join(QStringLiteral(", "));
}

QString UIAccessibility::shownText(const QWidget* view) {
    QStringList parts;
    collectLabels(view, view, parts, paintedText);
    return parts.join(QStringLiteral(", "));
}

QStringList UIAccessibility::textsShownBy(const QWidget* view) {
    QStringList parts;
    collectLabel(view, view, parts);
    return parts;
}

QString UIAccessibility::drawnText(const QWidget* view) {
    if (const auto* label = qobject_cast<const QLabel*>(view)) {
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    }
    const auto* painted = dynamic_cast<const PaintedAccessibleSource*>(view);
    return isLabel(view) && painted ? painted->accessibleText() : QString();
}

QString UIAccessibility::paintedText(const QWidget* view) {
    const auto* button = qobject_cast<const QAbstractButton*>(view);
    if (!button) {
        return drawnText(view);
    }
    const auto* tool = qobject_cast<const QToolButton*>(button);
    const bool iconOnly = tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull();
    if (iconOnly) {
        return {};
    }
    // A button that draws a title of its own says which.
    const auto* face = dynamic_cast<const UIAccessibleButton*>(
        QAccessible::queryAccessibleInterface(const_cast<QAbstractButton*>(button)));
    return face ? face->title() : button->text();
}

bool UIAccessibility::says(const QString& said, const QString& text) {
    const QString saidWithoutSpaces = withoutSpaces(said);
    const QStringList words = wordsOf(text);
    if (words.isEmpty()) {
        return saidWithoutSpaces.contains(withoutSpaces(text));
    }
    qsizetype from = 0;
    for (const QString& word : words) {
        from = saidWithoutSpaces.indexOf(word, from);
        if (from < 0) {
            return false;
        }
        from += word.size();
    }
    return true;
}
