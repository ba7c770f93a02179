/*
 * Presents the links of a rich text as numbered items with a text, an address, an area and a
 * press. Every query collects the links from the document again, so an index is a link's place in
 * the current text and may name another link once the text changes. linesOf() turns a link's
 * character range into rectangles, from which both the item's area and its separate lines come.
 */
#include "UILinkTextView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

UILinkTextView::UILinkTextView(QWidget* parent) : QTextBrowser(parent) {
    installPaintedAccessibleFactory();
}

QString UILinkTextView::accessibleText() const {
    // Line breaks and runs of spaces become single spaces.
    return toPlainText().simplified();
}

QList<UILinkTextView::Link> UILinkTextView::links() const {
    QList<Link> found;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            const QTextCharFormat format = part.charFormat();
            // An anchor without an address is only a named place in the text, so it is not listed.
            if (!part.isValid() || !format.isAnchor() || format.anchorHref().isEmpty()) {
                continue;
            }
            // A link split into fragments by a change of format is still one link.
            if (!found.isEmpty() && found.last().href == format.anchorHref() &&
                found.last().end == part.position()) {
                // Fragments at 4 to 7 and 7 to 9 with one address become a single link from 4 to
                // 9; the end is exclusive. A gap between them would leave two links.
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
    QRect area;
    for (const QRect& line : linesOf(link)) {
        area |= line;
    }
    // The area is the bounding box of all the link's lines, so for a wrapped link it also covers
    // text beside it; accessibleItemLines() gives the exact parts.
    return {link.text, QAccessible::Link, area};
}

QList<QRect> UILinkTextView::linesOf(const Link& link) const {
    QList<QRect> lines;
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (QTextBlock block = document()->findBlock(link.start); block.isValid() && block.position() < link.end;
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int from = std::max(link.start, lineStart);
            const int to = std::min(link.end, lineStart + line.textLength());
            if (from >= to) {
                continue;
            }
            const double left = line.cursorToX(from - block.position());
            const double right = line.cursorToX(to - block.position());
            // In right-to-left text the end lies left of the start, hence the minimum and the
            // absolute width.
            const QRectF part(layout->position() + QPointF(std::min(left, right), line.y()),
                              QSizeF(std::abs(right - left), line.height()));
            // Layout positions count from the top of the document: a line at y 500, scrolled by
            // 480 in a viewport at y 1, lands at y 21 in the widget.
            lines << part.toAlignedRect().translated(viewport()->pos() - scrolled);
        }
    }
    return lines;
}

QList<QRect> UILinkTextView::accessibleItemLines(int index) const {
    const QList<Link> all = links();
    if (index < 0 || index >= all.size()) {
        return {};
    }
    const QList<QRect> lines = linesOf(all.at(index));
    // A link on one line returns no lines, as its item's area already says it all.
    return lines.size() > 1 ? lines : QList<QRect>();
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
