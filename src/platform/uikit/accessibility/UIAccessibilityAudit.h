#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

class QWidget;

// One thing a screen reader user would trip over.
struct UIAccessibilityProblem {
    enum class Kind {
        Unnamed,   // an interactive element, alert or dialog without a name
        WrongRole, // takes taps, but its role says it does not (a painted control without an interface)
        NoAction,  // an enabled control whose role promises an action it does not offer
        NotPlain,  // a name with markup or separator characters, which a screen reader reads out
        Unread,    // a text a label or a button draws on screen that no element says
    };
    Kind kind;
    QAccessible::Role role;
    QString className;
    QString objectName;
    QString name;
    // Where it is: the chain of class names from the walk's root down to it.
    QString path;

    [[nodiscard]] QString describe() const;
};

// Walks the accessible tree under a view as a screen reader sees it (visible elements only)
// and lists its problems, and checks that every text its labels and buttons draw on screen is
// said by some element. Tests run it on every screen so new controls stay usable without sight.
class UIAccessibilityAudit {
public:
    [[nodiscard]] static QList<UIAccessibilityProblem> problems(QWidget* root);
    // The problems, one per line; empty when there are none.
    [[nodiscard]] static QString report(QWidget* root);

    // What a keyboard user would trip over in the window's front-most screen: an interactive
    // element that Tab does not reach (none of a view with no stops) or reaches twice, Tab going against the
    // reading order, a list whose rows are in the tree in another order than on screen. One fault a line.
    [[nodiscard]] static QString keyboardReport(QWidget* window);
    // Every list under root whose rows are in the tree in another order than they show on
    // screen (top to bottom, then left to right), one fault a line; empty when there is none.
    [[nodiscard]] static QString listOrderReport(QWidget* root);
    // Presses Tab (Shift+Tab when backwards) as a person would, from the element that has the
    // focus, until the focus comes back to where the first press took it (or `limit` presses),
    // and answers the labels of what had the focus after each press.
    [[nodiscard]] static QStringList tabWalk(QWidget* window, int limit = 200, bool backwards = false);
    // How an element is told apart in reports: "Role 'name'".
    [[nodiscard]] static QString label(QAccessibleInterface* element);

    [[nodiscard]] static bool isInteractiveRole(QAccessible::Role role);
    // Roles whose element is there to be operated (a button, a link, a tab): these must offer an
    // action, and what they hold is read as their name.
    [[nodiscard]] static bool promisesAction(QAccessible::Role role);
    // The first visible element under root with this role and name, or nullptr.
    [[nodiscard]] static QAccessibleInterface* find(QWidget* root, QAccessible::Role role,
                                                    const QString& name);
};
