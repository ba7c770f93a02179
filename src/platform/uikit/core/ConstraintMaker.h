#pragma once

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSize>

#include <functional>

class QWidget;

// The kit's one way to lay out views: constraint blocks. Each view states edges, sizes and
// centres relative to its superview or to any other view (siblings are laid out in the order
// their constraints were made, so refer to views made before). Unconstrained sizes come from
// the view's size hint (a word-wrapped label's height follows its width). The layout runs when
// the block is made and again whenever the superview resizes or a child asks for a new layout.
//
//   makeConstraints(title, [&](ConstraintMaker& make) {
//       make.left().equalTo(back, ConstraintAttribute::Right).offset(5);
//       make.centerY().equalTo(back);
//       make.height().equalTo(25);
//   });
enum class ConstraintAttribute {
    None,
    Left,
    Right,
    Top,
    Bottom,
    Leading,
    Trailing,
    Width,
    Height,
    CenterX,
    CenterY
};
enum class ConstraintRelation { Equal, GreaterOrEqual, LessOrEqual };

struct Constraint {
    ConstraintAttribute attribute = ConstraintAttribute::None;
    ConstraintRelation relation = ConstraintRelation::Equal;
    QPointer<QWidget> target; // null with hasTarget: the superview
    ConstraintAttribute targetAttribute = ConstraintAttribute::None;
    bool hasTarget = false;
    double multiplier = 1.0;
    double constant = 0.0;
};

// One line of a block: one or more attributes, a relation and a target, then modifiers.
class ConstraintBuilder {
public:
    ConstraintBuilder& left() { return add(ConstraintAttribute::Left); }
    ConstraintBuilder& right() { return add(ConstraintAttribute::Right); }
    ConstraintBuilder& top() { return add(ConstraintAttribute::Top); }
    ConstraintBuilder& bottom() { return add(ConstraintAttribute::Bottom); }
    ConstraintBuilder& leading() { return add(ConstraintAttribute::Leading); }
    ConstraintBuilder& trailing() { return add(ConstraintAttribute::Trailing); }
    ConstraintBuilder& width() { return add(ConstraintAttribute::Width); }
    ConstraintBuilder& height() { return add(ConstraintAttribute::Height); }
    ConstraintBuilder& centerX() { return add(ConstraintAttribute::CenterX); }
    ConstraintBuilder& centerY() { return add(ConstraintAttribute::CenterY); }

    // The same attribute of the target, or the named one.
    ConstraintBuilder& equalTo(QWidget* view, ConstraintAttribute attribute = ConstraintAttribute::None);
    ConstraintBuilder& equalToSuperview() { return equalTo(nullptr); }
    ConstraintBuilder& greaterThanOrEqualTo(QWidget* view,
                                            ConstraintAttribute attribute = ConstraintAttribute::None);
    ConstraintBuilder& lessThanOrEqualTo(QWidget* view,
                                         ConstraintAttribute attribute = ConstraintAttribute::None);
    // A constant: a size, or a position in the superview.
    ConstraintBuilder& equalTo(double value);
    ConstraintBuilder& equalTo(int value) { return equalTo(double(value)); }
    ConstraintBuilder& equalTo(const QSize& size);
    ConstraintBuilder& greaterThanOrEqualTo(double value);
    ConstraintBuilder& greaterThanOrEqualTo(int value) { return greaterThanOrEqualTo(double(value)); }
    ConstraintBuilder& lessThanOrEqualTo(double value);
    ConstraintBuilder& lessThanOrEqualTo(int value) { return lessThanOrEqualTo(double(value)); }

    // Added as it is (right and bottom offsets are usually negative).
    ConstraintBuilder& offset(double value);
    // Moves each edge inwards (right and bottom insets become negative offsets).
    ConstraintBuilder& inset(double value);
    ConstraintBuilder& insets(const QMargins& margins);
    ConstraintBuilder& multipliedBy(double factor);
    ConstraintBuilder& dividedBy(double divisor) { return multipliedBy(1.0 / divisor); }

    [[nodiscard]] const QList<Constraint>& constraints() const { return m_constraints; }

private:
    ConstraintBuilder& add(ConstraintAttribute attribute);
    ConstraintBuilder& relate(ConstraintRelation relation, QWidget* view, ConstraintAttribute attribute,
                              bool superview);

    QList<Constraint> m_constraints;
};

// The block's argument: starts the lines.
class ConstraintMaker {
public:
    ConstraintBuilder& left() { return line().left(); }
    ConstraintBuilder& right() { return line().right(); }
    ConstraintBuilder& top() { return line().top(); }
    ConstraintBuilder& bottom() { return line().bottom(); }
    ConstraintBuilder& leading() { return line().leading(); }
    ConstraintBuilder& trailing() { return line().trailing(); }
    ConstraintBuilder& width() { return line().width(); }
    ConstraintBuilder& height() { return line().height(); }
    ConstraintBuilder& centerX() { return line().centerX(); }
    ConstraintBuilder& centerY() { return line().centerY(); }
    // Composites: left, top, right and bottom; width and height; both centres.
    ConstraintBuilder& edges() { return line().left().top().right().bottom(); }
    ConstraintBuilder& size() { return line().width().height(); }
    ConstraintBuilder& center() { return line().centerX().centerY(); }

    [[nodiscard]] QList<Constraint> constraints() const;

private:
    ConstraintBuilder& line();
    std::vector<std::unique_ptr<ConstraintBuilder>> m_lines;
};

using ConstraintBlock = std::function<void(ConstraintMaker& make)>;

// Adds the block's constraints to the view's.
void makeConstraints(QWidget* view, const ConstraintBlock& block);
// Replaces all of the view's constraints.
void remakeConstraints(QWidget* view, const ConstraintBlock& block);
// Changes the constants of matching constraints (same attribute, relation and target), adds the rest.
void updateConstraints(QWidget* view, const ConstraintBlock& block);
void removeConstraints(QWidget* view);
// Lays out the view's superview now.
void layoutIfNeeded(QWidget* view);
