#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>

class QAccessibleInterface;
class QKeyEvent;
class QWidget;
class UIFocusRing;
class UITableView;

// Lets a person use every screen of the kit without a pointer. Tab and Shift+Tab go through the
// interactive elements of the front-most screen in reading order, links painted inside text
// included; an alert, a sheet or another modal panel keeps the focus inside itself. Arrows move
// within a list, grid or tab bar, left and right turn a carousel, Return, Enter and Space press
// what has the focus (as a tap does), Escape closes what lies on top or goes back, and the menu
// key or Shift+F10 opens an element's long-press menu (a row's swipe buttons), and Delete runs a
// row's destructive swipe button. The element with the focus carries a ring in the focus colour.
class UIKeyboardNavigation : public QObject {
    Q_OBJECT
public:
    // A place the focus can be: a widget, or one element painted inside it (item >= 0 is the
    // index of that element among the widget's accessible children).
    struct Target {
        QPointer<QWidget> widget;
        int item = -1;
        bool operator==(const Target& other) const { return widget == other.widget && item == other.item; }
        [[nodiscard]] bool isValid() const { return !widget.isNull(); }
    };

    static UIKeyboardNavigation& shared();

    // What Escape does while the view shows (closes a menu, cancels an alert), as a screen
    // reader's escape does. Replaces an earlier one; an empty function removes it.
    static void setEscape(QWidget* view, std::function<void()> escape);
    // Runs the escape of the view given one last that shows under root (or is root); false when
    // there is none.
    static bool performEscape(QWidget* root);

    // A bar that hides by itself while the person looks at what lies under it (the picture
    // viewer's 查看原图, 保存, 更多): while it is hidden and the view holding it shows in the part
    // of the window the focus moves in, Tab and Shift+Tab first call `show`, which shows it, so
    // its buttons are met as the screen is walked. An empty function removes it.
    static void setShownByTab(QWidget* bar, std::function<void()> show);

    // The part of a view that its stop stands for, in the view's coordinates: what the ring goes
    // round and what the focus scrolls into view (a list's row taller than the window, by the
    // part its name speaks of). An empty rectangle gives the stop the whole view again.
    static void setFocusArea(QWidget* view, const QRect& area);
    [[nodiscard]] static QRect focusArea(const QWidget* view);

    // Idempotent; needs the QApplication. UIAccessibility::install() calls it.
    static void install();

    // A view that walks stops of its own (a web page's links and fields) is one stop of its
    // screen: Tab enters it at its first stop and Shift+Tab at its last (it is focused with that
    // reason), and while the focus is inside it Tab and Shift+Tab are its own, until it hands the
    // focus on through leave(). It draws its own focus ring.
    static void setWalksOwnStops(QWidget* view);
    [[nodiscard]] static bool walksOwnStops(const QWidget* view);
    // From such a view that has the focus, on to the next stop of its screen (or the one before).
    void leave(QWidget* view, bool forward);

    // A view whose elements are no stops of Tab, though a screen reader finds and presses them:
    // the phone's keyboard, whose keys the desktop's keyboard types for, and which goes down as
    // soon as the focus leaves the field it types into.
    static void setNoStops(QWidget* view);
    [[nodiscard]] static bool hasNoStops(const QWidget* view);

    // A list whose rows are together one stop of its screen (a chat's messages, however many):
    // Tab enters it at one row, goes on through that row's own controls (an avatar) and then out
    // of the list, and the arrows move between its rows. The row is the one the focus was at
    // last, found by its data, while it shows; else the last row that shows whole (a chat's
    // newest message). Entering it scrolls nothing.
    static void setRowsAreOneStop(UITableView* list);
    [[nodiscard]] static bool rowsAreOneStop(const QWidget* list);

    // The part of the window the focus may move in: the presented alert, sheet or screen on top,
    // else a modal panel shown inside the window, else the whole window.
    [[nodiscard]] static QWidget* focusScope(QWidget* window);
    // What Tab visits in the window's focus scope, in reading order.
    [[nodiscard]] static QList<Target> focusOrder(QWidget* window);
    [[nodiscard]] static QAccessibleInterface* accessibleOf(const Target& target);
    // A form's row that holds a field to type in: the field is its stop, not the row itself (a
    // tap on such a row only starts the typing).
    [[nodiscard]] static bool isEditedThroughItsField(QAccessibleInterface* element);
    // Whether screens of the window are on their way: a navigation stack on screen pushing or
    // popping, or a screen being presented or dismissed over it.
    [[nodiscard]] static bool screensMove(QWidget* window);

    [[nodiscard]] Target current() const;
    // What gave the focus up to nothing while the event being handled ran (a field whose editing
    // the button that opens an alert ended); invalid once control is back in the event loop.
    [[nodiscard]] Target releasedNow() const;
    // What the person was last at while nothing has the focus: a control that gave it up (a
    // button whose press ended its own focus; not a field, whose editing ended), else the stop
    // the last press of the pointer landed on; invalid once something has the focus again.
    [[nodiscard]] Target lastHeld() const;
    // The widget that takes Qt's focus for an element painted inside it (a tab of a tab bar)
    // while the keyboard's focus moves there: Qt tells a screen reader of the widget, and the
    // element, told right after, is what the person lands on. Null at any other time.
    [[nodiscard]] const QWidget* widgetFocusedForItem() const { return m_widgetFocusedForItem; }
    // Whether the person's last input was a key (the ring shows), not the pointer.
    [[nodiscard]] bool isKeyboardInUse() const { return m_keyboardMode; }
    void focus(const Target& target);
    // Gives the focus back to where it was (a screen on top has gone), ringed only while the
    // keyboard is in use.
    void restore(const Target& target);

    // A hand-off of the focus that waits for what it goes to (a screen's first stop, the rows a
    // pulled footer brings): `attempt` runs again, once the code that shows views has run, as
    // views show, move and resize, until it returns true. The person's own key or click ends
    // it, and so does the focus going anywhere but to `holder` (null: while nothing has it).
    void awaitFocus(QWidget* holder, std::function<bool()> attempt);

    // The focus ring's colour; the palette's highlight until set.
    void setFocusRingColor(const QColor& color);
    [[nodiscard]] QColor focusRingColor() const;
    // The ring, when it shows.
    [[nodiscard]] QWidget* focusRing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UIKeyboardNavigation();
    bool handleKey(QWidget* receiver, QKeyEvent* event);
    void focus(const Target& target, Qt::FocusReason reason);
    // Tells a screen reader that the target has the focus, unless Qt did as it moved there from
    // `before`.
    void announceArrival(const Target& target, const QWidget* before);
    // Moves the focus on from a control that lost it to nothing (a field that gave up the
    // keyboard) or lost it by turning itself off, while `taken` still holds it.
    void resumeAfter(QWidget* left, QWidget* taken);
    // Takes the focus from a control that got it without the user: from the window coming to
    // the front while no one uses the keyboard, or behind a presented screen.
    void guardFocusIn(QWidget* widget, Qt::FocusReason reason);
    void moveInOrder(QWidget* window, bool forward);
    // Shows the hidden bars that Tab brings back whose views show in the window's focus scope (not
    // those of a page laid out beside the one on screen, nor under a dialog).
    static void showBarsHiddenFromTab(QWidget* window);
    // Up and Down past the rows loaded pull the list on (mayPull), as a finger would.
    bool moveWithin(QWidget* window, int key, bool mayPull = true);
    // Focuses the table's row after the one given (a row of the next section after the last);
    // false when there is none.
    bool focusRowAfter(const Target& row);
    bool press();
    // Steps what has the focus (a carousel's page); false when it does not step.
    bool adjust(bool forward);
    bool showMenu();
    bool deleteRow();
    bool escape(QWidget* window);
    void updateRing();
    void scheduleRingUpdate();
    void scheduleAwaitedFocus();
    void endAwaitedFocus();

    Target m_current;
    QPointer<QWidget> m_widgetFocusedForItem;
    Target m_released;
    Target m_givenUp;
    // Where the last press of the pointer was, while nothing had the focus since.
    QPointer<QWidget> m_pressWindow;
    QPoint m_pressAt;
    bool m_releaseForgetQueued = false;
    // What a window that was just activated had the focus on, which Qt gives it back.
    QPointer<QWidget> m_focusOfActivatedWindow;
    QPointer<UIFocusRing> m_ring;
    QColor m_ringColor;
    bool m_keyboardMode = false;
    bool m_ringUpdateQueued = false;
    std::function<bool()> m_awaited;
    QPointer<QWidget> m_awaitedHolder;
    // Tells an attempt that ended or replaced the hand-off while it ran.
    int m_awaitedRun = 0;
    bool m_awaitedQueued = false;
};
