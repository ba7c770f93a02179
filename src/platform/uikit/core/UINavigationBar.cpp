/*
 * Shows one navigation item at a time as a row of widgets below the status bar: left items or a
 * back button, a title, and right items. showItem() stores the item and listens for its changes;
 * each change runs rebuild(), which releases the old widgets, collects the new ones, describes the
 * back control and lays out the row. Widgets the bar makes itself are deleted on the next rebuild,
 * while custom views and title views are borrowed and handed back. The back button is kept apart
 * from both groups so that it can outlive a rebuild.
 */
#include "UINavigationBar.h"

#include "DeviceProfile.h"
#include "UINavigationItem.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// The page title the kit gave a back control as its description, so a description of the
// control's own is never taken for one and replaced.
constexpr char kPageDescriptionProperty[] = "UINavigationBarPageDescription";

// The system back button: a chevron in the bar's tint colour.
class BackButton : public QToolButton {
public:
    explicit BackButton(QWidget* parent) : QToolButton(parent) {
        setObjectName(QStringLiteral("backButton"));
        setAccessibleName(QStringLiteral("返回"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 44);
        setAutoRaise(true);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The whole 44 by 44 square takes the press, though the chevron is smaller: its tip is at
        // (14, 22) and its arms end at (23, 12) and (23, 32). It is drawn lighter while held down.
        QPen pen(isDown() ? color.lighter(160) : color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF middle(14, height() / 2.0);
        QPainterPath path;
        path.moveTo(middle + QPointF(9, -10));
        path.lineTo(middle);
        path.lineTo(middle + QPointF(9, 10));
        painter.drawPath(path);
    }
};

} // namespace

UINavigationBar::UINavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
    m_titleFont.setPixelSize(17);
    m_titleFont.setBold(true);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("navigationTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(m_titleFont);
    // Needs the label to exist, since the colour is applied through its style sheet.
    setTitleColor(m_titleColor);
}

int UINavigationBar::barHeight() {
    const auto& profile = DeviceProfile::current();
    return profile.statusBarHeight + profile.navigationBarHeight;
}

void UINavigationBar::setBarTintColor(const QColor& color) {
    m_barTintColor = color;
    update();
}

void UINavigationBar::setTintColor(const QColor& color) {
    m_tintColor = color;
    // The tint is written into each button as it is made, so a repaint alone would leave the old
    // colour; the bar's own colour is read at paint time and needs only update().
    rebuild();
}

void UINavigationBar::setTitleColor(const QColor& color) {
    m_titleColor = color;
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

void UINavigationBar::setTitleFont(const QFont& font) {
    m_titleFont = font;
    m_titleLabel->setFont(font);
    relayout();
}

void UINavigationBar::setShadowColor(const QColor& color) {
    m_shadowColor = color;
    update();
}

void UINavigationBar::setItemSpacing(int spacing) {
    m_itemSpacing = spacing;
    relayout();
}

void UINavigationBar::showItem(UINavigationItem* item, bool showBack, std::function<void()> backAction) {
    // Without this, a change to the item shown before would still rebuild the bar.
    if (m_itemConnection) {
        disconnect(m_itemConnection);
    }
    m_item = item;
    m_showBack = showBack;
    m_backAction = std::move(backAction);
    if (item) {
        m_itemConnection = connect(item, &UINavigationItem::changed, this, &UINavigationBar::rebuild);
    }
    rebuild();
}

QWidget* UINavigationBar::backButton() const {
    // A back button that exists but is not on screen, as when the bar itself is hidden, counts as
    // none.
    return m_backButton && m_backButton->isVisible() ? m_backButton.data() : nullptr;
}

void UINavigationBar::releaseWidgets(const QList<QWidget*>& staying) {
    for (const auto& widget : m_ownWidgets) {
        delete widget.data();
    }
    m_ownWidgets.clear();
    // Custom views and title views belong to their items: hand them back, but for those shown
    // again, which stay as they are (one with the focus keeps it).
    for (const auto& widget : m_borrowedWidgets) {
        // A view that has since been given another parent is no longer the bar's to hide. One that
        // is handed back loses its parent, so the bar's destruction does not delete it.
        if (widget && widget->parentWidget() == this && !staying.contains(widget)) {
            widget->hide();
            widget->setParent(nullptr);
        }
    }
    m_borrowedWidgets.clear();
    m_leftWidgets.clear();
    m_rightWidgets.clear();
}

QWidget* UINavigationBar::widgetFor(const UIBarButtonItemPtr& item) {
    if (QWidget* custom = item->customView()) {
        // Setting a parent hides a widget and costs it the focus, so a view already in the bar is
        // left where it is.
        if (custom->parentWidget() != this) {
            custom->setParent(this);
        }
        custom->show();
        m_borrowedWidgets.append(custom);
        return custom;
    }
    // An item with neither title nor image is a spacer: an item width of 20 reserves 20 points. It
    // needs no show(), as relayout() reads its size whether or not it is visible.
    if (item->title().isEmpty() && item->image().isNull()) {
        auto* space = new QWidget(this);
        space->setFixedSize(item->width(), 44);
        m_ownWidgets.append(space);
        return space;
    }
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(item->isEnabled());
    if (!item->image().isNull()) {
        button->setIcon(item->image());
        button->setIconSize(QSize(24, 24));
    }
    button->setText(item->title());
    button->setToolButtonStyle(item->image().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    QFont font = button->font();
    font.setPixelSize(16);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(m_tintColor.name()));
    // The button does not keep its item alive, and a press after the item has gone does nothing.
    // The locked pointer holds the item while trigger() runs.
    std::weak_ptr<UIBarButtonItem> weak = item;
    connect(button, &QToolButton::clicked, this, [weak] {
        if (auto strong = weak.lock()) {
            strong->trigger();
        }
    });
    // The natural width stands unless the item asks for one above zero; the height is 44 either
    // way.
    button->adjustSize();
    button->setFixedHeight(44);
    if (item->width() > 0) {
        button->setFixedWidth(item->width());
    }
    button->show();
    m_ownWidgets.append(button);
    return button;
}

void UINavigationBar::rebuild() {
    QWidget* titleView = m_item ? m_item->titleView() : nullptr;
    // Collected before anything is released, so that views shown again keep their parent and their
    // focus. The list may hold null entries, which releaseWidgets() never matches.
    QList<QWidget*> staying{titleView};
    if (m_item) {
        for (const auto& item : m_item->leftBarButtonItems() + m_item->rightBarButtonItems()) {
            staying << item->customView();
        }
    }
    releaseWidgets(staying);
    m_titleLabel->setText(m_item ? m_item->title() : QString());
    m_titleLabel->setVisible(!titleView);
    if (titleView) {
        if (titleView->parentWidget() != this) {
            titleView->setParent(this);
        }
        titleView->show();
        m_borrowedWidgets.append(titleView);
    }
    if (m_item) {
        for (const auto& item : m_item->leftBarButtonItems()) {
            m_leftWidgets.append(widgetFor(item));
        }
        for (const auto& item : m_item->rightBarButtonItems()) {
            m_rightWidgets.append(widgetFor(item));
        }
    }
    // A rebuild for an item that changed (the title of a page that has loaded) keeps the back
    // button, so the focus on it stays rather than going to whatever Qt finds next.
    if (m_item && m_showBack && m_item->leftBarButtonItems().isEmpty() && !m_item->hidesBackButton()) {
        if (!m_backButton) {
            m_backButton = new BackButton(this);
            // The action is looked up at each press, so a button kept from an earlier page runs
            // the one given last to showItem().
            connect(m_backButton, &QToolButton::clicked, this, [this] {
                if (m_backAction) {
                    m_backAction();
                }
            });
        }
        static_cast<BackButton*>(m_backButton.data())->color = m_tintColor;
        m_backButton->update();
        m_backButton->show();
        m_leftWidgets.append(m_backButton.data());
    } else {
        delete m_backButton.data();
    }
    // Comes after the left widgets are gathered, as the first of them is taken for the back
    // control.
    describePage();
    relayout();
    update();
}

// A pushed page's back control is its first stop, where the focus lands as the page comes: it
// carries the page's title as its description, so a screen reader says which page this is
// ("返回", "设置"), not only where the button goes.
void UINavigationBar::describePage() {
    // When back is wanted, the first left widget counts as the back control, be it the system
    // button or the page's own item.
    QWidget* back = m_showBack && !m_leftWidgets.isEmpty() ? m_leftWidgets.first().data() : nullptr;
    if (!back) {
        return;
    }
    const QString given = back->property(kPageDescriptionProperty).toString();
    // The property remembers the title written last. While the description still equals it, a new
    // title replaces it; a description the control was given elsewhere differs from it and stays.
    if (!back->accessibleDescription().isEmpty() && back->accessibleDescription() != given) {
        return;
    }
    const QString title = m_item ? m_item->title() : QString();
    back->setProperty(kPageDescriptionProperty, title);
    back->setAccessibleDescription(title);
}

void UINavigationBar::relayout() {
    const int top = DeviceProfile::current().statusBarHeight;
    const int rowHeight = height() - top;
    // Centres a widget in the row below the status bar: with a bar of 64 and a status bar of 20, a
    // widget 24 high sits at y 30. A widget that was never given a size takes its size hint. The
    // width is returned so that the caller can move on.
    auto place = [&](QWidget* widget, int x) {
        QSize size = widget->size();
        if (widget->sizeHint().isValid() && !widget->testAttribute(Qt::WA_Resized)) {
            size = widget->sizeHint();
        }
        widget->setGeometry(x, top + (rowHeight - size.height()) / 2, size.width(), size.height());
        return size.width();
    };
    int left = m_itemSpacing;
    for (const auto& widget : m_leftWidgets) {
        if (widget) {
            // The back button sits flush with the left edge, yet the next position is counted as
            // if it had been spaced: with a spacing of 8, the button covers 0 to 44 and the next
            // item starts at 60.
            left += place(widget, widget == m_backButton.data() ? 0 : left) + m_itemSpacing;
        }
    }
    // Runs from the right edge inwards, so the first right item is the outermost. In a bar 375
    // wide with a spacing of 8, widths of 44 and 30 land at x 323 and 285, leaving right at 277.
    int right = width() - m_itemSpacing;
    for (const auto& widget : m_rightWidgets) {
        if (widget) {
            const int w =
                widget->testAttribute(Qt::WA_Resized) ? widget->width() : widget->sizeHint().width();
            right -= w;
            place(widget, right);
            right -= m_itemSpacing;
        }
    }
    // The title stays centred on the bar while it fits between the items.
    const int inset = std::max(left, width() - right);
    QWidget* title = m_item && m_item->titleView() ? m_item->titleView() : m_titleLabel;
    if (title == m_titleLabel) {
        // Both sides give up the wider side's room, which keeps the text centred. With left at 60
        // and right at 277 of 375, the inset is 98 and the label is 179 wide; a crowded bar leaves
        // it zero width, not a negative one.
        m_titleLabel->setGeometry(inset, top, std::max(0, width() - 2 * inset), rowHeight);
    } else {
        QSize size = title->testAttribute(Qt::WA_Resized) ? title->size() : title->sizeHint();
        // A title view keeps its own size up to the same limits and is centred on the whole bar.
        size.setWidth(std::min(size.width(), std::max(0, width() - 2 * inset)));
        size.setHeight(std::min(size.height(), rowHeight));
        title->setGeometry((width() - size.width()) / 2, top + (rowHeight - size.height()) / 2, size.width(),
                           size.height());
    }
}

void UINavigationBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_barTintColor);
    // A fully transparent shadow colour means no line; otherwise a line half a point thick runs
    // along the bottom edge, inside the bar.
    if (m_shadowColor.alpha() > 0) {
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), m_shadowColor);
    }
}

void UINavigationBar::resizeEvent(QResizeEvent*) {
    relayout();
}
