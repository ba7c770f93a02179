#pragma once

class QWidget;
class UIViewController;

// Where the focus goes as screens come and go. A screen pushed or presented over another takes
// the focus from what it covers, so nothing behind it (under a dimmed layer) keeps it, and once
// it has come in its first stop in reading order has the focus; when it is popped or dismissed
// the focus goes back to the control that had it (the row that opened a page, wherever its table
// has moved it meanwhile, or a collection's item at its place; the link that opened an
// agreement). A field being edited on the covered screen is left alone either way: a screen
// that comes back does not raise the keyboard again. A dialog (an alert, a sheet, a presented
// screen whose view is a dialog for a screen reader) is the exception: its first button takes
// the focus, with the ring, when it shows, from a field being edited too, and answering it
// gives the focus back to what had it, a field with its keyboard. What had it is also the
// control whose press ended its own focus, or (for a dialog) the one a tap landed on: nothing
// had the focus then, but the person was there.
class UIFocusHandOff {
public:
    // Before the screen's view is made or shown over `covered` (a stack's view, or the window
    // for a presentation), which may hold the focus.
    static void screenWillCover(UIViewController* arriving, QWidget* covered);
    // The arriving screen replaces the leaving one in a stack: going back from it goes where
    // going back from the leaving one would have gone.
    static void screenTakesPlaceOf(UIViewController* arriving, UIViewController* leaving);
    // Once the screen has come in: when it took the focus from what it covers and nothing has
    // the focus since, the first stop inside `view` (its own view, or the stack's with its bar)
    // takes it.
    static void screenDidArrive(UIViewController* arrived, QWidget* view);
    // Before the views of a screen that goes are hidden: the focus inside them, a field's being
    // edited too, goes nowhere rather than to whichever control follows in Qt's focus chain
    // (which may lie behind a presented screen, and would keep the focus from going back).
    static void releaseFocusFrom(QWidget* leavingView);
    // The same before the view of a screen that stays below the one that came is hidden, save
    // that a field being edited there keeps its focus.
    static void releaseFocusFromCovered(QWidget* coveredView);
    // A screen has shown in place of one that held the focus (a window's new root, a tab chosen
    // from inside another tab): for a person at the keyboard its first stop takes it (unless a
    // dialog it presented at once has it, or will take it as it comes).
    static void screenDidReplaceFocused(QWidget* view);
    // Once the screen has gone and the one below has appeared.
    static void screenDidLeave(UIViewController* leaving);
    // A modal panel laid over the window without a screen of its own (a share sheet) is a
    // dialog too: once it shows, its first control takes the focus (with the ring) from what
    // had it or what the person was last at; once it has been hidden, that gets the focus back.
    // Release the focus inside the panel (releaseFocusFrom) before hiding it.
    static void panelDidShow(QWidget* panel);
    static void panelDidHide(QWidget* panel);
    // Every view given a dialog's or an alert's role that shows over a window by itself (not
    // as a presented screen's, which come and go as screens do) is such a panel without asking:
    // the keyboard navigation calls these for each view that shows and hides. A panel that
    // hides gives the focus back once its answer has run (and the work it started that the
    // person waits for), only where the person lands: not to a control the answer took away,
    // nor while screens move or another panel has come; a page its answer pushes gives the
    // focus back, when it goes, where the panel would have.
    static void viewDidShow(QWidget* view);
    static void viewWillHide(QWidget* view);
    // An alert or sheet, or a screen whose view a screen reader meets as a dialog or an alert.
    [[nodiscard]] static bool isDialog(UIViewController* controller);
};
