#include "UILinkTextView.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

UILinkTextView::UILinkTextView(QWidget* parent) : QTextBrowser(parent) {
    installPaintedAccessibleFactory();
}

QString UILinkTextView::accessibleText() const {
    return toPlainText().simplified();
}

QList<UILinkTextView::Link> UILinkTextView::links() const {
    QList<Link> found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            const QTextCharFormat format = part.charFormat();
            if (!part.isValid() || !format.isAnchor() || format.anchorHref().isEmpty()) {
                continue;
            }
            // A link split into fragments by a change of format is still one link.
            if (!found.isEmpty() && found.last().href == format.anchorHref() &&
                found.last().end == part.position()) {
                found.last().text += part.text();
                found.last().end = part.position() + part.length();
                continue;
            }
            found.append(
                {format.anchorHref(), part.text(), part.position(), part.position() + part.length()});
        }
    }
    return found;
}

int UILinkTextView::accessibleItemCount() const {
    return int(links().size());
}

PaintedAccessibleSource::Item UILinkTextView::accessibleItem(int index) const {
    const QList<Link> all = links();
    if (index < 0 || index >= all.size()) {
        return {};
    }
    const Link& link = all.at(index);
    // Every caret place of the link, so a link wrapped onto the next line is covered whole.
    QTextCursor cursor(document());
    QRect area;
    for (int position = link.start; position <= link.end; ++position) {
        cursor.setPosition(position);
        area |= cursorRect(cursor);
    }
    area.translate(viewport()->pos());
    return {link.text, QAccessible::Link, area};
}

void UILinkTextView::accessiblePressItem(int index) {
    const QList<Link> all = links();
    if (index >= 0 && index < all.size()) {
        emit anchorClicked(QUrl(all.at(index).href));
    }
}

QString UILinkTextView::accessibleItemValue(int index) const {
    const QList<Link> all = links();
    return index >= 0 && index < all.size() ? all.at(index).href : QString();
}

bool UILinkTextView::isAccessibleItemPressable(int index) const {
    return index >= 0 && index < accessibleItemCount();
}
