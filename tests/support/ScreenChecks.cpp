/*
 * Reads a widget tree the way a user or a screen reader meets it. One group of functions gathers
 * the texts of visible labels and buttons in reading order, reports those that are cut or lack
 * room, taps one by its text and measures contrast from drawn pixels. Another walks the
 * accessibility tree for elements that carry a text. The recorder classes collect alerts,
 * accessibility events and focus visits while they live, and the event recorder allows one
 * instance at a time because its callback finds it through a file-wide pointer.
 */
#include "ScreenChecks.h"

#include "Clock.h"
#include "NotificationCenter.h"
#include "TestSupport.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIAccessibilityEventFilter.h"
#include "UIKeyboardNavigation.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <cmath>

namespace testing_support {

namespace {

struct ShownText {
    QWidget* widget;
    QString text;
    QRect onRoot; // the widget's own rectangle, in the root's coordinates
};

// Gives the words without markup: a label set to "<b>Save</b>" with automatic format yields
// "Save". Automatic format is settled by Qt's own test for rich text.
QString plainText(const QLabel* label) {
    if (label->textFormat() == Qt::PlainText ||
        (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()))) {
        return label->text();
    }
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Only labels and buttons have a text here; other widgets give an empty one, which shownTexts()
// skips.
QString textOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return plainText(label).trimmed();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text().trimmed();
    }
    return {};
}

// Contents that scroll: what their viewport cuts is shown by scrolling.
bool scrolls(const QWidget* view) {
    // Matches UIScrollView and its subclasses by name, or the viewport widget of a
    // QAbstractScrollArea. The scroll area around that viewport does not count as scrolling
    // itself.
    return view->inherits("UIScrollView") ||
           (view->parentWidget() && qobject_cast<const QAbstractScrollArea*>(view->parentWidget()) &&
            qobject_cast<const QAbstractScrollArea*>(view->parentWidget())->viewport() == view);
}

// The part of the widget that its views above it leave visible, in the root's coordinates, and
// the first view that cuts it (nullptr when none does, or when the cut is a scroll viewport's).
QRect visiblePart(QWidget* widget, QWidget* root, QWidget** cutBy) {
    QRect part = widget->rect().translated(widget->mapTo(root, QPoint(0, 0)));
    *cutBy = nullptr;
    // Narrows the rectangle by each ancestor up to and including the root, which must be an
    // ancestor of the widget. A label 100 wide at the left edge of a parent 80 wide keeps 80, and
    // that parent is named. If a scroll viewport has already cut it to 60, a view further out is
    // named only when it cuts into those 60.
    for (QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        const QRect aboveRect = above->rect().translated(above->mapTo(root, QPoint(0, 0)));
        const QRect left = part & aboveRect;
        if (left != part && !*cutBy && !scrolls(above)) {
            *cutBy = above;
        }
        part = left;
        if (above == root) {
            break;
        }
    }
    return part;
}

// Visibility is judged relative to the root, so the root itself need not be shown. A text with no
// part left, such as one scrolled out of its viewport, is dropped here and therefore appears in
// neither textsOnScreen() nor clippedTexts().
QList<ShownText> shownTexts(QWidget* root) {
    QList<ShownText> shown;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QString text = textOf(widget);
        if (text.isEmpty() || !widget->isVisibleTo(root)) {
            continue;
        }
        QWidget* cutBy = nullptr;
        if (visiblePart(widget, root, &cutBy).isEmpty()) {
            continue;
        }
        shown.append({widget, text, widget->rect().translated(widget->mapTo(root, QPoint(0, 0)))});
    }
    // Sorting by the vertical centre keeps widgets of different height on one row together: a
    // label at y 20, 10 high, and a button at y 10, 30 high, both have their centre at 24 and then
    // go from left to right.
    std::sort(shown.begin(), shown.end(), [](const ShownText& a, const ShownText& b) {
        return std::pair(a.onRoot.center().y(), a.onRoot.x()) <
               std::pair(b.onRoot.center().y(), b.onRoot.x());
    });
    return shown;
}

QString describe(const ShownText& shown) {
    return QStringLiteral("\"%1\" (%2 at %3,%4 %5x%6)")
        .arg(shown.text, QString::fromLatin1(shown.widget->metaObject()->className()))
        .arg(shown.onRoot.x())
        .arg(shown.onRoot.y())
        .arg(shown.onRoot.width())
        .arg(shown.onRoot.height());
}

// The room the text needs beyond what the widget gives it: (0, 0) when it fits. A line needs its
// advance across and one em down (the glyphs' box; the font's ascent and leading may overhang).
QSize overflow(QWidget* widget, const QString& text) {
    const QFontMetrics metrics(widget->font());
    const int em = QFontInfo(widget->font()).pixelSize();
    QRect room = widget->rect();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                              -label->margin());
        if (label->wordWrap()) {
            // The height of 100000 leaves the wrapping unbounded, so only the width shapes the
            // lines. As a line may break anywhere, a wrapped label can lack height but is never
            // reported as too narrow.
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, room.width(), 100000),
                                                       Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
            const int lines = std::max(1, wrapped.height() / metrics.lineSpacing());
            // With a line spacing of 20 and an em of 16, three lines need 2 * 20 + 16 = 56; in a
            // room 50 high, 6 are missing.
            return QSize(0, std::max(0, (lines - 1) * metrics.lineSpacing() + em - room.height()));
        }
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const int tall = int(lines.size() - 1) * metrics.lineSpacing() + em;
    return QSize(std::max(0, widest - room.width()), std::max(0, tall - room.height()));
}

// Walks depth first. An invisible element hides its whole subtree from the search, and an element
// is listed once even if several of the kinds contain the text. The match is a case-sensitive
// substring.
void collectElementsSaying(QAccessibleInterface* element, const QString& text,
                           const QList<QAccessible::Text>& kinds, QStringList& found) {
    if (!element || !element->isValid() || element->state().invisible) {
        return;
    }
    if (std::any_of(kinds.begin(), kinds.end(),
                    [&](QAccessible::Text kind) { return element->text(kind).contains(text); })) {
        found << UIAccessibilityAudit::label(element);
    }
    for (int i = 0; i < element->childCount(); ++i) {
        collectElementsSaying(element->child(i), text, kinds, found);
    }
}

} // namespace

QStringList textsOnScreen(QWidget* root) {
    QStringList texts;
    for (const ShownText& shown : shownTexts(root)) {
        texts << shown.text;
    }
    return texts;
}

// One text can give two entries, since being cut by a view above and lacking room inside its own
// widget are checked separately. A cut by a scroll viewport leaves cutBy null and is not reported.
QStringList clippedTexts(QWidget* root) {
    QStringList clipped;
    for (const ShownText& shown : shownTexts(root)) {
        QWidget* cutBy = nullptr;
        const QRect part = visiblePart(shown.widget, root, &cutBy);
        if (cutBy) {
            clipped << QStringLiteral("%1 is cut by %2 (%3 of it shows)")
                           .arg(describe(shown), QString::fromLatin1(cutBy->metaObject()->className()))
                           .arg(QStringLiteral("%1x%2").arg(part.width()).arg(part.height()));
        }
        const QSize more = overflow(shown.widget, shown.text);
        if (more.width() > 0 || more.height() > 0) {
            clipped << QStringLiteral("%1 needs %2 more points across and %3 down")
                           .arg(describe(shown))
                           .arg(more.width())
                           .arg(more.height());
        }
    }
    return clipped;
}

ScreenReaderAlerts::ScreenReaderAlerts() {
    NotificationCenter::defaultCenter().addObserver(
        UIAccessibility::kAlertNotification, &m_context, [this](const Notification& notification) {
            m_said << notification.userInfo.value(UIAccessibility::kAlertLabelKey).toString();
        });
}

// The observer's lambda holds this object, so it has to be removed, by the same context it was
// added with, before the object goes.
ScreenReaderAlerts::~ScreenReaderAlerts() {
    NotificationCenter::defaultCenter().removeObserver(&m_context);
}

namespace {

// The receiver is a plain function without an object, so this tells record() which instance to
// fill.
AccessibleEvents* recording = nullptr;

// Qt hands events to an update hook only while a screen reader is said to listen, which no
// platform of the tests says by itself.
QPlatformAccessibility* platformAccessibility() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

// The pointer is set before the receiver, and the receiver before the platform is activated, so
// that an event sent during activation already finds its place.
AccessibleEvents::AccessibleEvents() {
    Q_ASSERT(!recording);
    recording = this;
    UIAccessibilityEventFilter::setReceiver(record);
    if (QPlatformAccessibility* platform = platformAccessibility()) {
        m_wasActive = platform->isActive();
        platform->setActive(true);
    }
}

AccessibleEvents::~AccessibleEvents() {
    if (QPlatformAccessibility* platform = platformAccessibility()) {
        platform->setActive(m_wasActive);
    }
    // Removed before the pointer is cleared, because record() follows the pointer without a check.
    UIAccessibilityEventFilter::setReceiver(nullptr);
    recording = nullptr;
}

// Copies what the later questions need while the event is at hand. The label is read now because
// the element may be gone by the time it is asked for. The objects are later only compared by
// address, not followed. An event without an object leaves both lists empty.
void AccessibleEvents::record(QAccessibleEvent* event) {
    Sent sent{event->type(), {}, {}, {}};
    if (event->type() == QAccessible::Focus) {
        sent.label = UIAccessibilityAudit::label(event->accessibleInterface());
    }
    for (const QObject* up = event->object(); up; up = up->parent()) {
        sent.objectAndAbove << up;
        sent.classes << up->metaObject();
    }
    recording->m_sent << sent;
}

QStringList AccessibleEvents::focused() const {
    QStringList labels;
    for (const Sent& sent : m_sent) {
        if (sent.type == QAccessible::Focus) {
            labels << sent.label;
        }
    }
    return labels;
}

// Counts events of the object itself. An event of a button inside a dialog counts for the button
// here but not for the dialog, whereas count() with the dialog includes it. The test for an empty
// list guards first().
int AccessibleEvents::countFor(QAccessible::Event type, const QObject* object) const {
    return int(std::count_if(m_sent.begin(), m_sent.end(), [&](const Sent& sent) {
        return sent.type == type && !sent.objectAndAbove.isEmpty() && sent.objectAndAbove.first() == object;
    }));
}

// Counts events whose object, or any parent above it, is of the given class or a subclass of it.
int AccessibleEvents::count(QAccessible::Event type, const QMetaObject& within) const {
    return int(std::count_if(m_sent.begin(), m_sent.end(), [&](const Sent& sent) {
        return sent.type == type &&
               std::any_of(sent.classes.begin(), sent.classes.end(),
                           [&](const QMetaObject* meta) { return meta->inherits(&within); });
    }));
}

int AccessibleEvents::count(QAccessible::Event type, const QObject* within) const {
    return int(std::count_if(m_sent.begin(), m_sent.end(), [&](const Sent& sent) {
        return sent.type == type && sent.objectAndAbove.contains(within);
    }));
}

ScreenReaderFocus::ScreenReaderFocus() {
    UIKeyboardNavigation::install();
    // Connected after the keyboard navigation's own handler, which has already set the element
    // the focus is on when the widget is told.
    QObject::connect(qApp, &QApplication::focusChanged, &m_context, [this](QWidget*, QWidget* now) {
        // The new widget is null when the focus leaves the application's widgets, which is no
        // visit. The label recorded is that of the navigation's current element, which need not be
        // the widget itself.
        if (now) {
            m_visits << UIAccessibilityAudit::label(
                UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
        }
    });
}

// True means that the text was clicked. False means either that no visible match lies within the
// window, or that the match was covered and a drag was made instead, after which the caller can
// call again. The text must match exactly, and the window needs a native handle to receive the
// events.
bool tapShownText(QWidget* root, const QString& text) {
    QWidget* window = root->window();
    for (QWidget* view : root->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(view);
        const auto* button = qobject_cast<QAbstractButton*>(view);
        const QString shown = label ? plainText(label) : button ? button->text() : QString();
        const QRect shownAt = QRect(view->mapTo(window, QPoint(0, 0)), view->size()) & window->rect();
        if (shown != text || !view->isVisible() || shownAt.isEmpty()) {
            continue;
        }
        const QPoint at = shownAt.center();
        QWidget* hit = window->childAt(at);
        // The widget under the point may be a child of the match, or an ancestor when the match
        // lets mouse events through. Anything else lies over it.
        if (hit && (hit == view || view->isAncestorOf(hit) || hit->isAncestorOf(view))) {
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
            return true;
        }
        // Drags upwards from the middle of the window to bring the text out from under what covers
        // it. In a window 600 high the pointer goes from 300 to 0 in ten steps of 30, with the
        // clock moved on before each.
        const QPoint from(at.x(), window->height() / 2);
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            Clock::advance(1.0 / 60.0);
            QTest::mouseMove(window->windowHandle(), from - QPoint(0, window->height() / 20 * i));
        }
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {},
                            from - QPoint(0, window->height() / 2));
        // Lets movement that outlasts the drag run on, 20 * 0.1 = 2 on the clock, before the
        // caller looks again.
        for (int i = 0; i < 20; ++i) {
            Clock::advance(0.1);
            processEvents();
        }
        return false;
    }
    return false;
}

namespace {

// The relative luminance of WCAG: each channel is made linear and then weighted, giving 0 for
// black and 1 for white.
double relativeLuminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// Runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05), whichever is
// given first.
double contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Takes the colour that covers most of the view as its background and returns the strongest
// contrast any other colour there has with it. With 900 white, 80 grey and 20 black pixels the
// black decides, giving 21, so the paler edges of smoothed glyphs do not lower the result.
double drawnContrast(QWidget* view) {
    QWidget* window = view->window();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = picture.devicePixelRatio();
    const QRect area = QRect(view->mapTo(window, QPoint(0, 0)), view->size()) & window->rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The area is in points and the picture in device pixels: at a scale of 2, point (10,
            // 5) reads pixel (20, 10), and the pixels between are not sampled.
            ++counts[picture.pixel(int(x * scale), int(y * scale))];
        }
    }
    // Nothing of the view lies inside the window; 1 is the lowest contrast there is.
    if (counts.isEmpty()) {
        return 1;
    }
    QRgb background = counts.constBegin().key();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        best = std::max(best, contrast(QColor(background), QColor(it.key())));
    }
    return best;
}

// Looks at names alone, while elementsCarrying() also accepts a match in the description or value.
// A root without an accessible interface gives an empty list.
QStringList elementsSaying(QWidget* root, const QString& text) {
    QStringList found;
    collectElementsSaying(QAccessible::queryAccessibleInterface(root), text, {QAccessible::Name}, found);
    return found;
}

QStringList elementsCarrying(QWidget* root, const QString& text) {
    QStringList found;
    collectElementsSaying(QAccessible::queryAccessibleInterface(root), text,
                          {QAccessible::Name, QAccessible::Description, QAccessible::Value}, found);
    return found;
}

} // namespace testing_support
