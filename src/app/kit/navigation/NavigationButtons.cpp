/*
 * Creates the buttons and title labels used by the bars and wires a button's click to a callback.
 * Widgets are made as children of the given parent, which owns them.
 */
#include "NavigationButtons.h"

#include "RVButton.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>

RVButton* makeImageButton(QWidget* parent, const QString& name, const QString& normalImage,
                          const QString& highlightedImage, std::function<void()> action) {
    auto* button = new RVButton(parent);
    button->setAccessibleName(name);
    button->setImageNamed(normalImage, RVButton::State::Normal);
    button->setImageNamed(highlightedImage, RVButton::State::Highlighted);
    // The action is stored in the connection, whose context is the button, so it goes away with
    // the button.
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        // Calling an empty std::function throws, so a button without an action ignores the click.
        if (action) {
            action();
        }
    });
    return button;
}

QLabel* makeBarTitleLabel(QWidget* parent, const QString& title) {
    auto* label = new QLabel(title, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(UIFontCustomFont::boldSystemFontOfSize(18));
    setLabelColor(label, UIColorXXKit::textBlackColor());
    return label;
}

void setLabelColor(QLabel* label, const QColor& color) {
    // Changing a copy of the label's own palette leaves its other colours as they were.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}
