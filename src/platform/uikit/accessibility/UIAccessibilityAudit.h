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
// and lists its problems. Tests run it on every screen so new controls stay usable without sight.
class UIAccessibilityAudit {
public:
    [[nodiscard]] static QList<UIAccessibilityProblem> problems(QWidget* root);
    // The problems, one per line; empty when there are none.
    [[nodiscard]] static QString report(QWidget* root);

    [[nodiscard]] static bool isInteractiveRole(QAccessible::Role role);
    // The first visible element under root with this role and name, or nullptr.
    [[nodiscard]] static QAccessibleInterface* find(QWidget* root, QAccessible::Role role,
                                                    const QString& name);
};
