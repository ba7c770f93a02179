#pragma once

#include <QAccessible>

#include <optional>

class QWidget;

// The kit's side of the screen reader. install() registers the accessible interfaces of the kit's
// controls (buttons whose actions are taps, fields named by their placeholder, tabs with their
// selected state); kit controls call it themselves, so a screen never has to.
class UIAccessibility {
public:
    // Idempotent; needs the QApplication. Interfaces made before it are kept by Qt's cache.
    static void install();

    // Gives a plain container a role of its own (an alert's panel, a dialog's card). Meant for
    // views without control behaviour: a button or a field keeps its own interface.
    static void setRole(QWidget* view, QAccessible::Role role);
    [[nodiscard]] static std::optional<QAccessible::Role> role(const QWidget* view);
};
