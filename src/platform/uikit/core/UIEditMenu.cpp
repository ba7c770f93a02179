/*
 * Shows a bar of the widget's QActions beside its owner, with an arrow towards a given spot.
 * showAt rebuilds the items, places the bar in the owner's window and installs the menu as an
 * application-wide event filter, which hideEvent takes out again. While the bar is open, that
 * filter passes keys to handleKey and closes the bar on a press elsewhere. Taps and keys both end
 * in pick. m_highlighted is an index into m_items and actions() alike, with -1 for none, so both
 * must keep the same order.
 */
#include "UIEditMenu.h"

#include "DeviceProfile.h"
#include "UIAccessibility.h"
#include "UIKeyboardNavigation.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

const QColor kBackground(0x33, 0x33, 0x33, 240);
constexpr int kItemPadding = 12;
constexpr int kRadius = 8;
constexpr int kEdge = 8;
constexpr int kFontPixels = 14;

// Serves both the measuring in rebuildItems and the painting of an item, so the widths fit the
// text drawn.
QFont itemFont() {
    QFont font;
    font.setPixelSize(kFontPixels);
    return font;
}

// One titled item of the bar. A button, so that a tap on it leaves the text being edited as it
// is; to a screen reader it is a menu item whose press is the tap.
class EditMenuItem : public QAbstractButton {
public:
    EditMenuItem(QAction* action, const std::function<void()>& pick, QWidget* parent)
        : QAbstractButton(parent) {
        setText(action->text());
        setAccessibleName(action->text());
        setFont(itemFont());
        connect(this, &QAbstractButton::clicked, this, pick);
        // A press from the screen reader goes through click(), and so takes the same path as a
        // tap.
        UIAccessibility::setRole(this, QAccessible::MenuItem, [this] { click(); });
    }

    void setHighlighted(bool highlighted) {
        m_highlighted = highlighted;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isDown() || m_highlighted) {
            painter.fillRect(rect(), QColor(255, 255, 255, 40));
        }
        if (m_highlighted) {
            // The keys' place, as plain to see on the dark bar as the focus ring is elsewhere.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawRoundedRect(QRectF(rect()).adjusted(3, 5, -3, -5), 4, 4);
        }
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_highlighted = false;
};

} // namespace

UIEditMenu::UIEditMenu(QWidget* owner) : QWidget(owner->window()), m_owner(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    UIAccessibility::setRole(this, QAccessible::PopupMenu);
    UIKeyboardNavigation::setEscape(this, [this] { hide(); });
    // The menu is a child of the window, not of the owner, so the owner's end would not otherwise
    // remove it.
    connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    hide();
}

UIEditMenu::~UIEditMenu() {
    // Covers a menu destroyed while open: by the time the base class hides it, the hideEvent below
    // is no longer called.
    qApp->removeEventFilter(this);
}

void UIEditMenu::removeAllActions() {
    // actions() returns its list by value, so removing entries does not disturb the loop. An
    // action with another parent is taken off the menu but not deleted.
    for (QAction* action : actions()) {
        removeAction(action);
        if (action->parent() == this) {
            delete action;
        }
    }
}

void UIEditMenu::rebuildItems() {
    qDeleteAll(m_items);
    m_items.clear();
    const QFontMetrics metrics(itemFont());
    int x = 0;
    for (QAction* action : actions()) {
        // The item may outlast its action; a tap then does nothing.
        QPointer<QAction> guard(action);
        auto* item = new EditMenuItem(
            action,
            [this, guard] {
                if (guard) {
                    pick(guard);
                }
            },
            this);
        // Items stand edge to edge. A text 28 wide gives 28 + 24 = 52, and the next item starts at
        // x = 52.
        const int width = metrics.horizontalAdvance(action->text()) + 2 * kItemPadding;
        item->setGeometry(x, 0, width, kItemHeight);
        item->show();
        m_items << item;
        x += width;
    }
}

// Takes the spot in the owner's coordinates. With no owner or no actions it leaves everything as
// it was.
void UIEditMenu::showAt(const QPoint& at, bool fromKeyboard) {
    QWidget* owner = m_owner;
    if (!owner || actions().isEmpty()) {
        return;
    }
    m_highlighted = -1;
    QWidget* window = owner->window();
    // The owner may have moved to another window since the last time. A change of parent hides the
    // widget, which the show() below makes up for.
    if (parentWidget() != window) {
        setParent(window);
    }
    rebuildItems();
    // QRect::right() is the last pixel inside, hence the 1.
    const int width = m_items.isEmpty() ? 0 : m_items.last()->geometry().right() + 1;
    const int height = kItemHeight + kArrowHeight;
    const QRect text(owner->mapTo(window, QPoint(0, 0)), owner->size());
    const QPoint spot = owner->mapTo(window, at);
    // Centred on the spot, then kept 8 from the window's edges: in a window 390 wide, a bar of 200
    // at spot 350 moves from 250 back to 182. The inner max() keeps the upper limit from falling
    // below the lower one, which std::clamp requires.
    const int x = std::clamp(spot.x() - width / 2, kEdge, std::max(kEdge, window->width() - kEdge - width));
    // Above the text it belongs to, unless that would run under the status bar.
    m_above = text.top() - kGap - height >= DeviceProfile::current().statusBarHeight;
    const int y = m_above ? text.top() - kGap - height : text.bottom() + 1 + kGap;
    setGeometry(x, y, width, height);
    for (QWidget* item : m_items) {
        // Below the text the arrow sits on top, so the items move down by its height.
        item->move(item->x(), m_above ? 0 : kArrowHeight);
    }
    // Measured from the bar's final place, so the arrow still points at the spot after the bar was
    // moved: 350 - 182 = 168. The limits keep its base off the rounded corners.
    m_arrowX = std::clamp(spot.x() - x, kRadius + kArrowHeight,
                          std::max(kRadius + kArrowHeight, width - kRadius - kArrowHeight));
    show();
    raise();
    // Installing a filter a second time does not add it twice, so showing an open menu again is
    // fine.
    qApp->installEventFilter(this);
    QAccessibleEvent event(this, QAccessible::PopupMenuStart);
    QAccessible::updateAccessibility(&event);
    update();
    // After a tap nothing is highlighted, and Return does nothing until an arrow key or Tab picks
    // a place.
    if (fromKeyboard) {
        highlight(0);
    }
}

QAction* UIEditMenu::highlightedAction() const {
    return m_highlighted >= 0 && m_highlighted < actions().size() ? actions().at(m_highlighted) : nullptr;
}

void UIEditMenu::highlight(int index) {
    m_highlighted = index;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        static_cast<EditMenuItem*>(m_items.at(i))->setHighlighted(i == index);
    }
    // Keyboard focus stays on the text; only the screen reader is told that it is on the item.
    if (index >= 0 && index < m_items.size()) {
        QAccessibleEvent event(m_items.at(index), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Answers true for a key the menu keeps to itself and false for one that should go on to the text.
bool UIEditMenu::handleKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int count = int(m_items.size());
    const auto step = [&](int by, bool wraps) {
        // With nothing highlighted, forward starts at the first item and backward at the last.
        // With three items, Right on index 2 stays at 2, while Tab gives (3 + 3) % 3 = 0 and
        // Shift+Tab on 0 gives (-1 + 3) % 3 = 2. Adding count keeps the remainder from being
        // negative.
        int next = m_highlighted < 0 ? (by > 0 ? 0 : count - 1) : m_highlighted + by;
        next = wraps ? (next + count) % count : std::clamp(next, 0, count - 1);
        highlight(next);
    };
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        step(1, false);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        step(-1, false);
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        step(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier) ? 1 : -1, true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With nothing highlighted the key does nothing, rather than reach the text (where
        // Return would send it).
        if (QAction* action = highlightedAction()) {
            pick(action);
        }
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Menu:
        return true; // it is open already
    case Qt::Key_F10:
        // Shift+F10 is the other usual key for a context menu and is swallowed like Menu; F10
        // otherwise goes on.
        return modifiers == Qt::ShiftModifier;
    default:
        return false;
    }
}

// The rectangle is in the menu's coordinates, and empty for an action that has no item.
QRect UIEditMenu::actionGeometry(QAction* action) const {
    const qsizetype index = actions().indexOf(action);
    return index >= 0 && index < m_items.size() ? m_items.at(index)->geometry() : QRect();
}

void UIEditMenu::pick(QAction* action) {
    QPointer<QAction> guard(action);
    // Hidden first, so the action runs with the event filter gone and may open the menu again. The
    // guard covers an action deleted during the hiding.
    hide();
    if (guard) {
        guard->trigger();
    }
}

void UIEditMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, m_above ? 0 : kArrowHeight, width(), kItemHeight);
    QPainterPath path;
    path.addRoundedRect(bar, kRadius, kRadius);
    QPolygonF arrow;
    if (m_above) {
        arrow << QPointF(m_arrowX - kArrowHeight, bar.bottom())
              << QPointF(m_arrowX + kArrowHeight, bar.bottom())
              << QPointF(m_arrowX, bar.bottom() + kArrowHeight);
    } else {
        arrow << QPointF(m_arrowX - kArrowHeight, bar.top()) << QPointF(m_arrowX + kArrowHeight, bar.top())
              << QPointF(m_arrowX, bar.top() - kArrowHeight);
    }
    path.addPolygon(arrow);
    // Joins bar and arrow into one outline, so the translucent colour is laid down once.
    painter.fillPath(path.simplified(), kBackground);
    painter.setPen(QColor(255, 255, 255, 60));
    // Starts at 1 because the line is drawn at an item's left edge, and the first has no neighbour
    // there.
    for (qsizetype i = 1; i < m_items.size(); ++i) {
        const int x = m_items.at(i)->x();
        painter.drawLine(QPointF(x, bar.top() + 8), QPointF(x, bar.bottom() - 8));
    }
}

void UIEditMenu::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
    QAccessibleEvent ended(this, QAccessible::PopupMenuEnd);
    QAccessible::updateAccessibility(&ended);
    // A screen reader was told the focus was on an item: it is back on the text.
    if (m_highlighted >= 0 && m_owner && m_owner->hasFocus()) {
        QAccessibleEvent back(m_owner, QAccessible::Focus);
        QAccessible::updateAccessibility(&back);
    }
    // Cleared last, since the check above needs to know whether an item was highlighted.
    m_highlighted = -1;
}

bool UIEditMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible()) {
        // A key goes to the focused widget and, when unhandled, on to its parents: act once.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window() &&
            (widget == QApplication::focusWidget() || (widget->isWindow() && !QApplication::focusWidget()))) {
            // A key that handleKey refuses travels on to the focused widget as usual.
            return handleKey(static_cast<QKeyEvent*>(event));
        }
        return false;
    }
    if (event->type() == QEvent::Hide && watched == m_owner && isVisible()) {
        hide();
    } else if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // A press on the menu or its items is left to the buttons, and one in another window does
        // not close it. The press is not consumed, so it still reaches the widget under it.
        if (widget && widget != this && !isAncestorOf(widget) && widget->window() == window()) {
            hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}
