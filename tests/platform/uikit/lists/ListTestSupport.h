/*
 * Sends made-up mouse and wheel events to widgets and records what scroll views and tables call
 * back, so a test can compare lists of strings and numbers. Gestures go straight to the widget
 * under the starting point through QApplication, and only the stepped drag moves the virtual
 * clock. The recorders answer from public fields, which a test changes before asking the table to
 * reload. Gesture helpers take points in the coordinates of the widget passed to them.
 */
#pragma once

#include "Clock.h"
#include "UIScrollView.h"
#include "UIScrollViewDelegate.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

namespace list_tests {

// One finger (or the mouse button) on a window. As in a real window, the press goes to the
// deepest widget under it and bubbles up to whoever takes it; moves and the release follow
// the widget that got the press.
class Finger {
public:
    Finger(QWidget* window, QPoint at) : m_window(window) {
        m_target = window->childAt(at);
        // childAt gives null where no child covers the point, so the press then goes to the window
        // itself.
        if (!m_target) {
            m_target = window;
        }
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    }
    void moveTo(QPoint at) { send(QEvent::MouseMove, at, Qt::LeftButton); }
    void lift(QPoint at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }

private:
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        // A handler may destroy the pressed widget in mid-gesture. The QPointer then turns null
        // and the rest of the gesture is dropped.
        if (!m_target) {
            return;
        }
        // Mapped afresh for each event, because the target can move while its content scrolls. If
        // it has moved up by 30 since the press, the same window point lies 30 further down in its
        // own coordinates.
        const QPointF local = m_target->mapFrom(m_window, QPointF(at));
        QMouseEvent event(type, local, m_target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_target, &event);
    }

    QWidget* m_window;
    QPointer<QWidget> m_target;
};

// Press and release share one point and one instant of virtual time, so nothing that waits on the
// clock runs between them.
inline void click(QWidget* window, QPoint at) {
    Finger(window, at).lift(at);
}

// Presses at `from`, moves to `to` in steps (virtual time moving between steps, so the
// release speed is known) and lifts there; without release the finger is handed back.
inline std::optional<Finger> drag(QWidget* window, QPoint from, QPoint to, int steps = 10,
                                  double secondsPerStep = 0.02, bool release = true) {
    // The defaults make a drag of 10 steps of 0.02 s, 0.2 s in all. Time moves before each step,
    // so the last move and the lift fall at the same instant and the speed of the drag still
    // counts at release.
    Finger finger(window, from);
    for (int i = 1; i <= steps; ++i) {
        Clock::advance(secondsPerStep);
        // Multiplying before dividing makes the last step land exactly on `to`; from 500 to 200 in
        // 5 steps the points are 440, 380, 320, 260 and 200.
        finger.moveTo(from + (to - from) * i / steps);
    }
    if (release) {
        finger.lift(to);
        return std::nullopt;
    }
    // Finger does not lift by itself when destroyed, so the caller has to call lift to end this
    // gesture.
    return finger;
}

inline void wheel(QWidget* widget, QPoint pos, int angleY, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Only the angle delta is filled in, as for a plain mouse wheel: 120 is one notch, and a
    // negative value turns towards the end of the content.
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, angleY),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Writes down every scroll callback by name.
class ScrollRecorder : public UIScrollViewDelegate {
public:
    // Scroll steps go to `offsets` and not here, so a test can compare this list whole without
    // knowing how many frames were drawn.
    QStringList events;
    std::vector<double> offsets;
    void scrollViewDidScroll(UIScrollView* s) override { offsets.push_back(s->contentOffset().y()); }
    void scrollViewWillBeginDragging(UIScrollView*) override { events << "willBeginDragging"; }
    void scrollViewDidEndDragging(UIScrollView*, bool decelerate) override {
        events << (decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView*) override { events << "willBeginDecelerating"; }
    void scrollViewDidEndDecelerating(UIScrollView*) override { events << "didEndDecelerating"; }
    void scrollViewDidEndScrollingAnimation(UIScrollView*) override { events << "didEndScrollingAnimation"; }
    void scrollViewDidAskPastTop(UIScrollView*) override { events << "didAskPastTop"; }
    [[nodiscard]] double minOffset() const {
        // Returned unchanged if no scroll was recorded, so a check for a negative minimum fails in
        // that case.
        double m = 1e9;
        for (double o : offsets) {
            m = std::min(m, o);
        }
        return m;
    }
};

// A row that shows its index path and counts how often it was reused.
class NumberedCell : public UITableViewCell {
public:
    NumberedCell(UITableViewCellStyle style, const QString& id) : UITableViewCell(style, id) {}
    int reuseCount = 0;
    void prepareForReuse() override {
        UITableViewCell::prepareForReuse();
        ++reuseCount;
    }
};

// Sections of numbered rows with heights from a function; records what the table asked.
class NumberedRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // One entry for each section, holding its row count. The braces make a list, so this is one
    // section of 20 rows and not 20 sections.
    std::vector<int> rows{20};
    std::function<double(const IndexPath&)> height = [](const IndexPath&) { return 44.0; };
    double headerHeight = -1;
    QStringList headerTitles;
    int heightAsks = 0;
    int cellAsks = 0;
    QStringList events;
    UISwipeActionsConfigurationPtr swipe;

    int numberOfSectionsInTableView(UITableView*) override { return int(rows.size()); }
    // Not range-checked: the section must be below rows.size(). A test that changes `rows` reloads
    // the table before going on.
    int numberOfRowsInSection(UITableView*, int section) override { return rows[size_t(section)]; }
    bool dequeuesWithPath = true;
    UITableViewCell* cellForRowAtIndexPath(UITableView* table, const IndexPath& path) override {
        ++cellAsks;
        // Both forms of dequeue can be tested through the flag. The result is used at once, so the
        // "Numbered" identifier has to be registered with the table first.
        UITableViewCell* cell = dequeuesWithPath ? table->dequeueReusableCellWithIdentifier("Numbered", path)
                                                 : table->dequeueReusableCellWithIdentifier("Numbered");
        // Written on every request, since a reused cell still carries the text of its former row.
        cell->textLabel()->setText(QStringLiteral("%1-%2").arg(path.section).arg(path.row));
        return cell;
    }
    QString titleForHeaderInSection(UITableView*, int section) override {
        // Sections past the end of the list get a null string; with one title given, section 1 has
        // none.
        return section < headerTitles.size() ? headerTitles[section] : QString();
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& path) override {
        ++heightAsks;
        return height(path);
    }
    double heightForHeaderInSection(UITableView*, int) override { return headerHeight; }
    void didSelectRowAtIndexPath(UITableView*, const IndexPath& p) override {
        events << QStringLiteral("select %1-%2").arg(p.section).arg(p.row);
    }
    void didDeselectRowAtIndexPath(UITableView*, const IndexPath& p) override {
        events << QStringLiteral("deselect %1-%2").arg(p.section).arg(p.row);
    }
    UISwipeActionsConfigurationPtr
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView*, const IndexPath&) override {
        return swipe;
    }
};

inline QString labelOf(UITableViewCell* cell) {
    // A missing cell reads as an empty label, so a comparison fails with a message where a null
    // pointer would crash the test.
    return cell ? cell->textLabel()->text() : QString();
}

} // namespace list_tests
