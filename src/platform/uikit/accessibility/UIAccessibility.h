#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The kit's side of the screen reader. install() registers the accessible interfaces of the kit's
// controls (buttons whose actions are taps, fields named by their placeholder, tabs with their
// selected state); kit controls call it themselves, so a screen never has to.
class UIAccessibility {
public:
    // Idempotent; needs the QApplication. Interfaces made before it are kept by Qt's cache.
    static void install();

    // Gives a plain view a role of its own: an alert's panel, a dialog's card, or a painted view
    // that takes taps (a button whose press runs what its tap runs). A later call replaces the
    // role and the press. Not for buttons and fields, which have interfaces of their own.
    static void setRole(QWidget* view, QAccessible::Role role, std::function<void()> press = {});
    [[nodiscard]] static std::optional<QAccessible::Role> role(const QWidget* view);
    [[nodiscard]] static bool hasPress(const QWidget* view);
    static void press(QWidget* view);
    // A row of a list stands for a control inside it (a chat bubble): the row's press and menu
    // are the control's while touches on the row reach the control, and the control is no
    // element of its own, so what it says is read once, in the row's name. Controls inside it
    // (a link in its text) stay in the tree.
    static void setRowControl(QWidget* row, QWidget* control);
    [[nodiscard]] static QWidget* rowControl(const QWidget* row);
    [[nodiscard]] static bool isRowControl(const QWidget* view);
    // Whether an alert's or a dialog's panel (a view given that role) shows at or inside the view.
    [[nodiscard]] static bool holdsModalPanel(const QWidget* view);

    // Marks a row, or a view given a role (a tab), as the one picked among its kind: a ticked
    // contact of a picker, the tab that shows. A screen reader reads it selected, and is told
    // when that changes while it shows. A list's own selection of a row counts as well.
    static void setSelected(QWidget* view, bool selected);
    [[nodiscard]] static bool isSelected(const QWidget* view);
    // While a list fills a reused view for another row (or item), what the view shows is that
    // row as it is, no change of it: its state is set without telling a screen reader.
    static void setShowingAnotherRow(QWidget* view, bool filling);
    // Whether the view was ever marked either way: it is one of a kind that can be picked.
    [[nodiscard]] static bool isSelectable(const QWidget* view);

    // Keeps a plain view that still shows, and everything in it, from a screen reader and the
    // keyboard (a bar's layer faded under the layer that takes the taps).
    static void setElementsHidden(QWidget* view, bool hidden);
    [[nodiscard]] static bool elementsHidden(const QWidget* view);

    // Lists the view's subviews to a screen reader in reading order (rows top to bottom, left
    // to right in a row) instead of the order they were made in: for a view whose parts are
    // made out of order (a page whose list is made before the head above it).
    static void setChildrenInReadingOrder(QWidget* view);

    // Tells a screen reader that the view's name changed while the view shows; a view that does
    // not show (on a tab that is not selected) tells it once it shows, so what is not on screen
    // sends no stream of changes.
    static void postNameChanged(QWidget* view);

    // Names a row of a list (or a view whose labels are read into one) by parts said in order
    // with the separator between them, joined only when the name is asked for: a row whose name
    // holds a long text copies none of it when it is bound. A screen reader is told when the parts
    // change. A name given with setAccessibleName() comes first; with no parts the view is named
    // as it was before them (a row by its labels).
    static void setNameParts(QWidget* view, const QStringList& parts, const QString& separator);
    [[nodiscard]] static QStringList nameParts(const QWidget* view);
    // The name the view was given: its accessibleName(), else its parts joined; empty when it
    // was given none.
    [[nodiscard]] static QString givenName(const QWidget* view);
    // Whether givenName() is not empty, without joining its parts.
    [[nodiscard]] static bool hasGivenName(const QWidget* view);

    // Has a screen reader speak the view now, as an alert (an alert event), and posts
    // kAlertNotification with the element's "Role 'name'" under kAlertLabelKey.
    static void postAlert(QWidget* view);
    inline static const QString kAlertNotification = QStringLiteral("UIAccessibilityAlertNotification");
    inline static const QString kAlertLabelKey = QStringLiteral("label");

    // A text as a name is read: plain, on one line (line and paragraph breaks are pauses, not
    // characters of their own), without runs of blanks.
    [[nodiscard]] static QString spokenText(const QString& text);
    // Whether a screen reader would get the name as it is meant: no markup, no separator
    // characters.
    [[nodiscard]] static bool isPlainName(const QString& name);

    // What the view's visible labels say, joined, painted labels and named views (a badge, a dot)
    // included: the name of a row or a painted control that was given none.
    [[nodiscard]] static QString labelsText(const QWidget* view);
    // What the view says as a label: a named view its name, a label or a painted label its text,
    // any other view what its visible labels say. One entry a label, spoken (line breaks as spaces).
    [[nodiscard]] static QStringList textsShownBy(const QWidget* view);
    // What a view that is no element of its own (a carousel's card) shows, for the element that
    // reads it: its labels as labelsText() has them, and the titles its buttons draw.
    [[nodiscard]] static QString shownText(const QWidget* view);
    // The plain text a label or a painted label draws, whatever name it was given; empty for
    // any other view.
    [[nodiscard]] static QString drawnText(const QWidget* view);
    // The text a view paints of its own: a label's (drawnText()) or a button's title.
    [[nodiscard]] static QString paintedText(const QWidget* view);
    // Whether what a screen reader says (a name, a description) holds the text: its words and
    // figures in their order, whatever marks and spaces stand between them.
    [[nodiscard]] static bool says(const QString& said, const QString& text);
};
