/*
 * Records constraint blocks as plain Constraint values and hands them to the layout engine. Each
 * attribute called on the maker opens a new line, and the calls chained to it add further
 * attributes or write a relation, target or modifier into the constraints that line holds so far.
 * The free functions run the block at once, join its lines in order and pass them to
 * ConstraintLayout::add with the mode that fits.
 */
#include "ConstraintMaker.h"

#include "ConstraintLayout.h"

#include <QWidget>

ConstraintBuilder& ConstraintBuilder::add(ConstraintAttribute attribute) {
    Constraint constraint;
    constraint.attribute = attribute;
    m_constraints.append(constraint);
    return *this;
}

// Writes to the attributes already on the line, so those must be named first; one added afterwards
// keeps its defaults. None stands for the same attribute of the target, which lets one call tie
// left to left and top to top. Multiplier and constant are left as they are.
ConstraintBuilder& ConstraintBuilder::relate(ConstraintRelation relation, QWidget* view,
                                             ConstraintAttribute attribute, bool hasTarget) {
    for (Constraint& constraint : m_constraints) {
        constraint.relation = relation;
        constraint.target = view;
        constraint.hasTarget = hasTarget;
        constraint.targetAttribute =
            attribute == ConstraintAttribute::None ? constraint.attribute : attribute;
    }
    return *this;
}

ConstraintBuilder& ConstraintBuilder::equalTo(QWidget* view, ConstraintAttribute attribute) {
    return relate(ConstraintRelation::Equal, view, attribute, true);
}

ConstraintBuilder& ConstraintBuilder::greaterThanOrEqualTo(QWidget* view, ConstraintAttribute attribute) {
    return relate(ConstraintRelation::GreaterOrEqual, view, attribute, true);
}

ConstraintBuilder& ConstraintBuilder::lessThanOrEqualTo(QWidget* view, ConstraintAttribute attribute) {
    return relate(ConstraintRelation::LessOrEqual, view, attribute, true);
}

// Without a target the layout takes 0 as the base, so the constant alone is the value: 25 gives 0
// * 1 + 25. A later offset therefore replaces the number instead of adding to it.
ConstraintBuilder& ConstraintBuilder::equalTo(double value) {
    relate(ConstraintRelation::Equal, nullptr, ConstraintAttribute::None, false);
    return offset(value);
}

ConstraintBuilder& ConstraintBuilder::equalTo(const QSize& size) {
    relate(ConstraintRelation::Equal, nullptr, ConstraintAttribute::None, false);
    for (Constraint& constraint : m_constraints) {
        // Every attribute but Height takes the width, so a line of width and height set to 40 by
        // 30 gets 40 and 30.
        constraint.constant =
            constraint.attribute == ConstraintAttribute::Height ? size.height() : size.width();
    }
    return *this;
}

ConstraintBuilder& ConstraintBuilder::greaterThanOrEqualTo(double value) {
    relate(ConstraintRelation::GreaterOrEqual, nullptr, ConstraintAttribute::None, false);
    return offset(value);
}

ConstraintBuilder& ConstraintBuilder::lessThanOrEqualTo(double value) {
    relate(ConstraintRelation::LessOrEqual, nullptr, ConstraintAttribute::None, false);
    return offset(value);
}

// Sets the constant and does not add up: of several offsets on a line, the last one counts.
ConstraintBuilder& ConstraintBuilder::offset(double value) {
    for (Constraint& constraint : m_constraints) {
        constraint.constant = value;
    }
    return *this;
}

ConstraintBuilder& ConstraintBuilder::inset(double value) {
    // Margins are whole pixels, so a fraction is cut off: 7.5 becomes 7.
    return insets(QMargins(int(value), int(value), int(value), int(value)));
}

// Margins of 10 on all edges of a superview 200 wide put left at 10 and right at 200 - 10 = 190.
ConstraintBuilder& ConstraintBuilder::insets(const QMargins& margins) {
    for (Constraint& constraint : m_constraints) {
        switch (constraint.attribute) {
        case ConstraintAttribute::Left:
        case ConstraintAttribute::Leading:
            constraint.constant = margins.left();
            break;
        case ConstraintAttribute::Right:
        case ConstraintAttribute::Trailing:
            constraint.constant = -margins.right();
            break;
        case ConstraintAttribute::Top:
            constraint.constant = margins.top();
            break;
        case ConstraintAttribute::Bottom:
            constraint.constant = -margins.bottom();
            break;
        // Sizes and centres have no inward side and keep their constant.
        default:
            break;
        }
    }
    return *this;
}

// The layout multiplies before it adds the constant, whichever of the two was called first.
ConstraintBuilder& ConstraintBuilder::multipliedBy(double factor) {
    for (Constraint& constraint : m_constraints) {
        constraint.multiplier = factor;
    }
    return *this;
}

ConstraintBuilder& ConstraintMaker::line() {
    // Each line is held by pointer, so the reference a caller chains on stays valid when the
    // vector grows.
    m_lines.push_back(std::make_unique<ConstraintBuilder>());
    return *m_lines.back();
}

QList<Constraint> ConstraintMaker::constraints() const {
    QList<Constraint> all;
    for (const auto& line : m_lines) {
        all.append(line->constraints());
    }
    return all;
}

namespace {
// The block has finished when this returns, so it may capture locals by reference. An empty block
// yields no constraints, which in Replace mode removes the view's entry.
QList<Constraint> collect(const ConstraintBlock& block) {
    ConstraintMaker maker;
    if (block) {
        block(maker);
    }
    return maker.constraints();
}
} // namespace

void makeConstraints(QWidget* view, const ConstraintBlock& block) {
    ConstraintLayout::add(view, collect(block), ConstraintLayout::Mode::Add);
}

void remakeConstraints(QWidget* view, const ConstraintBlock& block) {
    ConstraintLayout::add(view, collect(block), ConstraintLayout::Mode::Replace);
}

void updateConstraints(QWidget* view, const ConstraintBlock& block) {
    ConstraintLayout::add(view, collect(block), ConstraintLayout::Mode::Update);
}

// An empty list in Replace mode drops the view's entry; the view keeps its last geometry.
void removeConstraints(QWidget* view) {
    ConstraintLayout::add(view, {}, ConstraintLayout::Mode::Replace);
}

// The engine belongs to the parent, so the view's constrained siblings are laid out as well.
void layoutIfNeeded(QWidget* view) {
    if (view && view->parentWidget()) {
        ConstraintLayout::layout(view->parentWidget());
    }
}
