/*
 * Turns lists of constraints into widget geometry, with one engine object per superview. A block's
 * constraints reach the static add, which finds or creates the engine among the superview's direct
 * children, merges them into the view's entry and lays out at once; later runs come from the
 * superview's resize and layout-request events. A run walks the entries in the order they were
 * added and places each view by reducing its constraints to numbers, sorting them into two axes
 * and solving each axis for a position and a length. No system of equations is solved, so
 * contradictions are settled by the fixed order of the steps in solve.
 */
#include "ConstraintLayout.h"

#include <QEvent>
#include <QWidget>

#include <cmath>
#include <optional>

namespace {

using Attr = ConstraintAttribute;

// QRectF's right and bottom are left plus width and top plus height, without the one-pixel
// shortfall of QRect: a view at x 10 with width 100 has its right at 110, so a neighbour tied to
// it starts exactly where it ends. Leading and Trailing are plain left and right here; the layout
// direction is not consulted.
double valueOf(const QRectF& rect, Attr attribute) {
    switch (attribute) {
    case Attr::Left:
    case Attr::Leading:
        return rect.left();
    case Attr::Right:
    case Attr::Trailing:
        return rect.right();
    case Attr::Top:
        return rect.top();
    case Attr::Bottom:
        return rect.bottom();
    case Attr::Width:
        return rect.width();
    case Attr::Height:
        return rect.height();
    case Attr::CenterX:
        return rect.center().x();
    case Attr::CenterY:
        return rect.center().y();
    case Attr::None:
        break;
    }
    return 0.0;
}

// The target's frame in the superview's coordinates.
QRectF frameOf(const QWidget* target, const QWidget* superview) {
    // The superview measures itself from its own origin, not from its place in its parent.
    if (!target || target == superview) {
        return QRectF(QPointF(0, 0), QSizeF(superview->size()));
    }
    if (target->parentWidget() == superview) {
        return QRectF(target->geometry());
    }
    // A view elsewhere in the tree has its geometry in another parent's coordinates, so it is
    // carried over through global ones.
    const QPoint origin = superview->mapFromGlobal(target->mapToGlobal(QPoint(0, 0)));
    return QRectF(QPointF(origin), QSizeF(target->size()));
}

// One axis: the equal values and the bounds given for an edge pair, centre and length.
struct Axis {
    std::optional<double> start, end, center, length;
    std::optional<double> minStart, maxStart, minEnd, maxEnd, minLength, maxLength;

    // A repeated equality overwrites the earlier one, while repeated bounds only tighten: minimums
    // 10 and 20 leave 20, maximums 50 and 40 leave 40.
    void set(std::optional<double>& equal, std::optional<double>& minimum, std::optional<double>& maximum,
             ConstraintRelation relation, double value) {
        switch (relation) {
        case ConstraintRelation::Equal:
            equal = value;
            break;
        case ConstraintRelation::GreaterOrEqual:
            minimum = minimum ? std::max(*minimum, value) : value;
            break;
        case ConstraintRelation::LessOrEqual:
            maximum = maximum ? std::min(*maximum, value) : value;
            break;
        }
    }

    void apply(Attr attribute, ConstraintRelation relation, double value) {
        switch (attribute) {
        case Attr::Left:
        case Attr::Leading:
        case Attr::Top:
            set(start, minStart, maxStart, relation, value);
            break;
        case Attr::Right:
        case Attr::Trailing:
        case Attr::Bottom:
            set(end, minEnd, maxEnd, relation, value);
            break;
        case Attr::Width:
        case Attr::Height:
            set(length, minLength, maxLength, relation, value);
            break;
        case Attr::CenterX:
        case Attr::CenterY:
            center = value;
            break;
        case Attr::None:
            break;
        }
    }

    // Whether the length follows from what was given, so the intrinsic length is never read.
    [[nodiscard]] bool fixesLength() const { return length || (start && end); }

    // Returns (position, length) from what was given and the intrinsic length.
    std::pair<double, double> solve(double intrinsic, double current) const {
        // The length is settled before the position, because placing by the end or the centre
        // needs it. A given length wins over the distance between two given edges.
        double size = length ? *length : 0.0;
        if (!length && start && end) {
            size = *end - *start;
        } else if (!length) {
            // Qt reports a missing size hint as -1; the view then keeps the length it has.
            size = intrinsic >= 0 ? intrinsic : current;
            // Both edges bounded: stay within them.
            if (start && maxEnd) {
                // With start 20, an end of at most 100 and a hint of 120, the length becomes 80.
                size = std::min(size, *maxEnd - *start);
            }
            if (end && minStart) {
                size = std::min(size, *end - *minStart);
            }
        }
        if (minLength) {
            size = std::max(size, *minLength);
        }
        // Applied after the minimum, so the maximum wins where the two cross.
        if (maxLength) {
            size = std::min(size, *maxLength);
        }
        // Edges that cross, such as start 50 and end 30, give length 0 rather than -20.
        size = std::max(0.0, size);
        double position = 0.0;
        // Start beats end, and end beats centre. With length 100, an end of 300 gives position 200
        // and a centre of 150 gives 100.
        if (start) {
            position = *start;
        } else if (end) {
            position = *end - size;
        } else if (center) {
            position = *center - size / 2.0;
        } else {
            position = minStart ? *minStart : 0.0;
        }
        if (minStart && position < *minStart) {
            position = *minStart;
        }
        // Moves the view back without shrinking it: position 80 with length 40 and an end of at
        // most 100 becomes 60. A given start is never moved for this.
        if (maxEnd && position + size > *maxEnd && !start) {
            position = *maxEnd - size;
        }
        return {position, size};
    }
};

} // namespace

// The superview owns the engine as its QObject parent, so the plain m_superview pointer lasts as
// long as the engine does.
ConstraintLayout::ConstraintLayout(QWidget* superview) : QObject(superview), m_superview(superview) {
    setObjectName(QStringLiteral("constraintLayout"));
    superview->installEventFilter(this);
}

ConstraintLayout* ConstraintLayout::of(QWidget* superview, bool create) {
    if (!superview) {
        return nullptr;
    }
    // Only direct children are searched: a constrained view deeper down has an engine of its own,
    // which must not be mistaken for this one.
    auto* existing = superview->findChild<ConstraintLayout*>(QString(), Qt::FindDirectChildrenOnly);
    return existing || !create ? existing : new ConstraintLayout(superview);
}

void ConstraintLayout::add(QWidget* view, const QList<Constraint>& constraints, Mode mode) {
    ConstraintLayout* engine = of(view ? view->parentWidget() : nullptr, true);
    if (!engine) {
        return; // a view must be in its superview before it is constrained
    }
    auto it = std::find_if(engine->m_entries.begin(), engine->m_entries.end(),
                           [view](const Entry& entry) { return entry.view == view; });
    if (it == engine->m_entries.end()) {
        // The place in this list is the layout order. A later remake with constraints reuses the
        // entry and so keeps its place.
        engine->m_entries.append(Entry{view, QList<Constraint>{}});
        it = engine->m_entries.end() - 1;
    }
    if (mode == Mode::Replace) {
        it->constraints.clear();
        // The view is no longer managed and stays where it was last put; no layout runs.
        if (constraints.isEmpty()) {
            engine->m_entries.erase(it);
            return;
        }
    }
    for (const Constraint& constraint : constraints) {
        if (mode == Mode::Update) {
            // The target attribute is not compared, so an update may also tie the view to another
            // edge of the same target. The whole constraint is replaced, multiplier included.
            auto same =
                std::find_if(it->constraints.begin(), it->constraints.end(), [&](const Constraint& old) {
                    return old.attribute == constraint.attribute && old.relation == constraint.relation &&
                           old.target == constraint.target && old.hasTarget == constraint.hasTarget;
                });
            if (same != it->constraints.end()) {
                *same = constraint;
                continue;
            }
        }
        it->constraints.append(constraint);
    }
    engine->run();
}

void ConstraintLayout::layout(QWidget* superview) {
    if (ConstraintLayout* engine = of(superview, false)) {
        engine->run();
    }
}

void ConstraintLayout::run() {
    // Placing a child can send the superview another event. A nested run would change m_entries
    // while the loop below walks it, so it is dropped.
    if (m_running) {
        return;
    }
    m_running = true;
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.view; }),
        m_entries.end());
    // A view placed against a sibling placed after it (a filler under a bar that moved) would
    // keep the sibling's old frame: go round again until nothing moves. Each round settles at
    // least one more link of a chain, so the rounds are bounded by the number of views.
    for (qsizetype round = 0; round <= m_entries.size(); ++round) {
        bool moved = false;
        for (const Entry& entry : m_entries) {
            // A view since moved to another parent keeps its entry but is left alone, as its
            // geometry now counts in other coordinates.
            if (entry.view && entry.view->parentWidget() == m_superview) {
                const QRect before = entry.view->geometry();
                place(entry.view, entry.constraints);
                moved = moved || (entry.view && entry.view->geometry() != before);
            }
        }
        if (!moved) {
            break;
        }
    }
    m_running = false;
}

void ConstraintLayout::place(QWidget* view, const QList<Constraint>& constraints) {
    Axis horizontal;
    Axis vertical;
    for (const Constraint& c : constraints) {
        const double base =
            c.hasTarget
                ? valueOf(frameOf(c.target ? c.target.data() : m_superview, m_superview), c.targetAttribute)
                : 0.0;
        // Half the superview's width less 10, with a superview 400 wide: 400 * 0.5 - 10 = 190.
        const double value = base * c.multiplier + c.constant;
        const bool isHorizontal = c.attribute == Attr::Left || c.attribute == Attr::Leading ||
                                  c.attribute == Attr::Right || c.attribute == Attr::Trailing ||
                                  c.attribute == Attr::Width || c.attribute == Attr::CenterX;
        (isHorizontal ? horizontal : vertical).apply(c.attribute, c.relation, value);
    }
    // Width-for-height dependencies: a multiplied size of the view itself (aspect ratios).
    for (const Constraint& c : constraints) {
        if (c.target == view && c.relation == ConstraintRelation::Equal) {
            // The first pass read the view's own frame from before this layout. The ratio is
            // worked out again from the length just resolved: a height of 90 with multiplier 2
            // gives width 180.
            if (c.attribute == Attr::Width && c.targetAttribute == Attr::Height && vertical.length) {
                horizontal.length = *vertical.length * c.multiplier + c.constant;
            } else if (c.attribute == Attr::Height && c.targetAttribute == Attr::Width && horizontal.length) {
                vertical.length = *horizontal.length * c.multiplier + c.constant;
            }
        }
    }
    // A label's size hint lays out its text: asked only of a view whose constraints leave a
    // length open.
    const bool fixed = horizontal.fixesLength() && vertical.fixesLength();
    const QSize hint = fixed ? QSize() : view->sizeHint();
    // Width comes first, because the height of wrapped text depends on it.
    const auto [x, width] = horizontal.solve(hint.width(), view->width());
    double intrinsicHeight = hint.height();
    if (!vertical.fixesLength() && view->hasHeightForWidth()) {
        const int forWidth = view->heightForWidth(int(std::lround(width)));
        if (forWidth >= 0) {
            intrinsicHeight = forWidth;
        }
    }
    const auto [y, height] = vertical.solve(intrinsicHeight, view->height());
    // Qt holds the size within the widget's own minimum and maximum, so the result may differ from
    // what was asked. That is why run compares real geometries to see whether anything moved.
    view->setGeometry(
        QRect(int(std::lround(x)), int(std::lround(y)), int(std::lround(width)), int(std::lround(height))));
}

// The superview already has its new size when the resize event arrives, so the children can be
// placed before its own handler runs. The event is passed on, not consumed.
bool ConstraintLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_superview &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        run();
    }
    return QObject::eventFilter(watched, event);
}
