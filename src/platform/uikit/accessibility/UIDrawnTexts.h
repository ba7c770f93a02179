#pragma once

#include <QList>
#include <QString>

class QWidget;

// The texts a screen draws through its labels (QLabel and the kit's painted labels) and as its
// buttons' titles where they can be seen: shown, not faded out, inside the window and not
// covered. A screen reader must reach each of them.
class UIDrawnTexts {
public:
    struct Drawn {
        QWidget* label;
        QString text;
    };

    [[nodiscard]] static QList<Drawn> onScreen(QWidget* root);
    // Those that no element under root carries: neither the view's own element by its name,
    // description or text, nor an element that holds it (a button that does not list its
    // labels, a row named by them, a carousel that stands for its cards).
    [[nodiscard]] static QList<Drawn> unread(QWidget* root);
};
