#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QStringList>

class QWidget;

namespace testing_support {

// What a screenshot shows, read from the widgets: the texts of the labels and buttons on screen,
// top to bottom and left to right, each once (scrolled out of sight or hidden ones are left out).
QStringList textsOnScreen(QWidget* root);

// The texts on screen that do not show whole, each with why: a label or button whose text needs
// more room than it has, or that an edge of the window or of a view above it cuts. Rows that a
// list has scrolled partly out of its viewport are not cut; the list shows the rest by scrolling.
QStringList clippedTexts(QWidget* root);

// A person's tap on the label or button under root that draws the text, where the window shows
// it. When something else lies over it (a tab bar over a list's last rows), a drag that scrolls
// its page up half a screen instead, on the client's clock, and false: call it again.
bool tapShownText(QWidget* root, const QString& text);

// How well what the view draws stands out where the window shows it: the contrast ratio (as the
// web's accessibility guidelines reckon it, 1 to 21) between the colour that most of the view's
// rectangle has (its background) and the drawn colour farthest from it (its text's ink).
double drawnContrast(QWidget* view);

// What a screen reader finds under root that says the text: each visible element whose name holds
// it, as "Role 'name'".
QStringList elementsSaying(QWidget* root, const QString& text);
// The same, for an element whose name, description or value holds it (a button that says its
// hidden labels in its description).
QStringList elementsCarrying(QWidget* root, const QString& text);

// What a screen reader is told to speak as alerts while this lives: each element the kit raises an
// alert event for, as "Role 'name'" at the time it is raised, oldest first.
class ScreenReaderAlerts {
public:
    ScreenReaderAlerts();
    ~ScreenReaderAlerts();
    ScreenReaderAlerts(const ScreenReaderAlerts&) = delete;
    ScreenReaderAlerts& operator=(const ScreenReaderAlerts&) = delete;

    [[nodiscard]] QStringList said() const { return m_said; }
    void clear() { m_said.clear(); }

private:
    QObject m_context;
    QStringList m_said;
};

// The events a screen reader is sent while this lives (those the kit's filter passes on to the
// platform's bridge, as the bridge gets them), oldest first. One at a time.
class AccessibleEvents {
public:
    AccessibleEvents();
    ~AccessibleEvents();
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // How many of this kind were sent for the object or for anything inside it (as it lay
    // when the event was sent; the object may be gone since).
    [[nodiscard]] int count(QAccessible::Event type, const QObject* within) const;
    // How many of this kind were sent for the object itself, not for what lies inside it.
    [[nodiscard]] int countFor(QAccessible::Event type, const QObject* object) const;
    // How many of this kind were sent for an object of the class or for anything inside one
    // (made but not yet placed anywhere, say).
    [[nodiscard]] int count(QAccessible::Event type, const QMetaObject& within) const;
    // The element each focus event named, as "Role 'name'" when it was sent, oldest first. A
    // platform's bridge tells a screen reader that what had the focus lost it and the named
    // element gained it, so one element named twice in a row is heard lost and gained again.
    [[nodiscard]] QStringList focused() const;
    void clear() { m_sent.clear(); }

private:
    struct Sent {
        QAccessible::Event type;
        QList<const QObject*> objectAndAbove; // compared, never used
        QList<const QMetaObject*> classes;    // of the same, as they were then
        QString label;                        // of the element, for a focus event
    };
    static void record(QAccessibleEvent* event);

    QList<Sent> m_sent;
    bool m_wasActive = false;
};

// Where the focus goes while this lives, as a screen reader is told: the element that gets it
// each time it comes to a control, as "Role 'name'" (a link of a text, not the text's label),
// oldest first. Focus that goes to nothing is not a visit.
class ScreenReaderFocus {
public:
    ScreenReaderFocus();
    ScreenReaderFocus(const ScreenReaderFocus&) = delete;
    ScreenReaderFocus& operator=(const ScreenReaderFocus&) = delete;

    [[nodiscard]] QStringList visits() const { return m_visits; }
    void clear() { m_visits.clear(); }

private:
    QObject m_context;
    QStringList m_visits;
};

} // namespace testing_support
