#pragma once

#include "PaintedAccessible.h"
#include "PaintedAccessibleItemDetails.h"

#include <QTextBrowser>

// Read-only rich text whose links are elements of their own for assistive technology and for
// the keyboard: each link is a Tab stop, and pressing it (Return, Space or the screen reader's
// press) emits anchorClicked() as a tap on it does.
class UILinkTextView : public QTextBrowser,
                       public PaintedAccessibleSource,
                       public PaintedAccessibleItemDetails {
    Q_OBJECT
public:
    explicit UILinkTextView(QWidget* parent = nullptr);

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    [[nodiscard]] QString accessibleText() const override;
    [[nodiscard]] int accessibleItemCount() const override;
    [[nodiscard]] Item accessibleItem(int index) const override;
    [[nodiscard]] QList<QRect> accessibleItemLines(int index) const override;
    void accessiblePressItem(int index) override;
    [[nodiscard]] QString accessibleItemValue(int index) const override;
    [[nodiscard]] bool isAccessibleItemPressable(int index) const override;

private:
    struct Link {
        QString href;
        QString text;
        int start = 0;
        int end = 0;
    };
    // In document order; read from the document each time, so a new text needs no bookkeeping.
    [[nodiscard]] QList<Link> links() const;
    // The part of each line the link is drawn on, top to bottom, in the widget's coordinates.
    [[nodiscard]] QList<QRect> linesOf(const Link& link) const;
};
