#include "UIAccessibleLabel.h"

#include "UIAccessibility.h"
#include "UIAccessibleList.h"

#include <QLabel>

UIAccessibleLabel::UIAccessibleLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

QLabel* UIAccessibleLabel::label() const {
    return static_cast<QLabel*>(widget());
}

QAccessible::Role UIAccessibleLabel::role() const {
    if (!label()->pixmap().isNull() || !label()->picture().isNull()) {
        return QAccessible::Graphic;
    }
    return label()->movie() ? QAccessible::Animation : QAccessible::StaticText;
}

QAccessible::State UIAccessibleLabel::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.offscreen = state.offscreen || UIAccessibleList::isScrolledOut(widget());
    return state;
}

QString UIAccessibleLabel::text(QAccessible::Text t) const {
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) {
        text = UIAccessibility::drawnText(label());
    }
    return text;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
UIAccessibleLabel::relations(QAccessible::Relation match) const {
    auto related = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Labelled) && label()->buddy()) {
        if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label()->buddy())) {
            related.append({buddy, QAccessible::Labelled});
        }
    }
    return related;
}
