/*
 * Lays out and paints one table row. The content view, separator line and swipe buttons are child
 * widgets, while the background, check circle and accessory mark are painted by the row itself.
 * Setters store a value, then call layoutRow when positions depend on it and update when the
 * painting does. layoutRow places the children and calls layoutContentView if the content view's
 * size changed. paintEvent works out the same shift from editing indent and swipe offset, so
 * painted marks and child widgets move together.
 */
#include "UITableViewCell.h"

#include "ReusePool.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "WidgetColors.h"

#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The check circle is drawn 10 into this strip and is 22 wide, so it spans 10 to 32 and leaves 6
// before the content view at 38.
constexpr double kEditingIndent = 38;
constexpr double kAccessoryWidth = 30;
constexpr double kMargin = 15;
const QColor kSelectedBackground(0xD9, 0xD9, 0xD9);
const QColor kCheckBlue(0x00, 0x7A, 0xFF);
const QColor kChevronGrey(0xC7, 0xC7, 0xCC);

} // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), m_style(style), m_reuseIdentifier(reuseIdentifier), m_contentView(new QWidget(this)),
      m_separator(new QWidget(this)) {
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_separator->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Hides the separator explicitly, as it would otherwise appear together with the row. A layout
    // run from here uses this class's layoutContentView, since a subclass override is not active
    // during base construction.
    setSeparator(false, QColor(0xE5, 0xE5, 0xE5), kMargin);
    setBackgroundColor(m_backgroundColor);
}

UITableViewCell::~UITableViewCell() = default;

QLabel* UITableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = makeLabel(m_contentView, 17, Qt::black);
        // A child added to a row already on screen stays hidden until shown. The content view's
        // size has not changed either, so layoutRow would not place the new label.
        m_textLabel->show();
        layoutContentView();
    }
    return m_textLabel;
}

QLabel* UITableViewCell::detailTextLabel() {
    if (!m_detailTextLabel) {
        m_detailTextLabel = makeLabel(m_contentView, m_style == UITableViewCellStyle::Subtitle ? 12 : 17,
                                      QColor(0x8E, 0x8E, 0x93));
        if (m_style == UITableViewCellStyle::Value1) {
            m_detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        m_detailTextLabel->show();
        layoutContentView();
    }
    return m_detailTextLabel;
}

UIImageView* UITableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = new UIImageView(m_contentView);
        m_imageView->show();
        layoutContentView();
    }
    return m_imageView;
}

void UITableViewCell::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    // A row that fills itself spares the table painting its background underneath.
    setAttribute(Qt::WA_OpaquePaintEvent, color.alpha() == 255);
    update();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    m_accessoryType = type;
    layoutRow();
    update();
}

void UITableViewCell::setSelected(bool selected, bool animated) {
    Q_UNUSED(animated);
    m_selected = selected;
    // Selection changes no positions, so a repaint is enough.
    update();
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated) {
    Q_UNUSED(animated);
    m_highlighted = highlighted;
    update();
}

void UITableViewCell::setEditing(bool editing, bool animated) {
    Q_UNUSED(animated);
    m_editing = editing;
    layoutRow();
    update();
}

// Clears the highlight and the swipe state. Selection, editing, accessory and label text stay as
// they were, so they must be set again for the next row. The layout call is needed because
// setSwipeActionsView returns early when there were no buttons.
void UITableViewCell::prepareForReuse() {
    m_highlighted = false;
    m_swipeOffset = 0;
    setSwipeActionsView(nullptr);
    layoutRow();
}

// Resizes the row itself to the rounded width and leaves it so, because the heights below are read
// from child widths.
double UITableViewCell::fittingHeight(double width) {
    if (std::lround(width) != this->width()) {
        resize(int(std::lround(width)), std::max(1, height()));
    }
    if (QLayout* layout = m_contentView->layout()) {
        return layout->hasHeightForWidth() ? layout->heightForWidth(m_contentView->width())
                                           : layout->sizeHint().height();
    }
    if (m_textLabel || m_detailTextLabel) {
        const int textWidth = m_textLabel ? m_textLabel->width() : m_detailTextLabel->width();
        auto labelHeight = [textWidth](QLabel* label) {
            if (!label || label->text().isEmpty()) {
                return 0;
            }
            return label->hasHeightForWidth() ? label->heightForWidth(textWidth) : label->sizeHint().height();
        };
        // Subtitle labels lie one above the other, so their heights add up; in the other styles
        // they share a line and the taller one counts. A text height of 20 gives 42, raised to 44,
        // while 40 gives 62.
        const bool stacked = m_style == UITableViewCellStyle::Subtitle;
        const int text = stacked ? labelHeight(m_textLabel) + labelHeight(m_detailTextLabel)
                                 : std::max(labelHeight(m_textLabel), labelHeight(m_detailTextLabel));
        return std::max(44, text + 22);
    }
    // QRect's bottom is the last pixel inside, hence the added 1. With no visible children the
    // result is 0.
    return m_contentView->childrenRect().bottom() + 1;
}

void UITableViewCell::setShowsEditingCheck(bool shows) {
    if (m_showsEditingCheck == shows) {
        return;
    }
    m_showsEditingCheck = shows;
    layoutRow();
    update();
}

void UITableViewCell::setSeparator(bool visible, const QColor& color, double leftInset) {
    // The table sets this for every row that comes on screen, almost always to what it was: a
    // palette change and a layout are the costliest steps of showing a reused row.
    const bool colourSet = m_separator->testAttribute(Qt::WA_SetPalette) &&
                           m_separator->autoFillBackground() == (color.alpha() > 0) &&
                           m_separator->palette().color(QPalette::Window) == color;
    if (!colourSet) {
        setFillColor(m_separator, color);
    }
    // A new child widget already counts as hidden, so isHidden alone would skip the first explicit
    // hide.
    const bool shownAsAsked =
        m_separator->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_separator->isHidden() == !visible;
    if (shownAsAsked && leftInset == m_separatorInset) {
        return;
    }
    m_separatorInset = leftInset;
    m_separator->setVisible(visible);
    layoutRow();
}

void UITableViewCell::setSwipeOffset(double offset) {
    const double clamped = std::max(0.0, offset);
    if (clamped == m_swipeOffset) {
        return;
    }
    m_swipeOffset = clamped;
    layoutRow();
    update();
}

// The row becomes the view's parent and disposes of it when another view or null replaces it.
// deleteLater keeps the old view alive until the event loop runs, as the call may come from one of
// its own buttons.
void UITableViewCell::setSwipeActionsView(QWidget* view) {
    if (m_swipeActionsView == view) {
        return;
    }
    if (m_swipeActionsView) {
        // The focus on one of its buttons stays with the row rather than going on along Qt's
        // chain as they go (the row reused for another place after a reload).
        if (ReusePool::holdsFocus(m_swipeActionsView)) {
            UIKeyboardNavigation::shared().restore({this, -1});
        }
        m_swipeActionsView->deleteLater();
        m_swipeActionsView->hide();
    }
    m_swipeActionsView = view;
    if (view) {
        view->setParent(this);
        // Stays beneath the content view, which uncovers the buttons as it slides left.
        view->lower();
        view->show();
    }
    layoutRow();
}

double UITableViewCell::editingIndent() const {
    return m_editing && m_showsEditingCheck ? kEditingIndent : 0;
}

// Child widgets draw over what the row paints, so the content view gives up this strip to the
// mark.
double UITableViewCell::accessoryWidth() const {
    return m_accessoryType == UITableViewCellAccessoryType::None ? 0 : kAccessoryWidth;
}

void UITableViewCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutRow();
}

// The swipe moves the content view without narrowing it, so dragging does not lay out the labels
// again. At width 320 with an offset of 80 and no indent or accessory, the content sits at -80,
// still 320 wide, and the buttons fill 240 to 320. With the check circle and an accessory but no
// swipe, it starts at 38 and is 252 wide.
void UITableViewCell::layoutRow() {
    const int shift = int(std::lround(editingIndent() - m_swipeOffset));
    const int contentWidth = int(std::lround(width() - editingIndent() - accessoryWidth()));
    const QSize before = m_contentView->size();
    m_contentView->setGeometry(shift, 0, std::max(0, contentWidth), height());
    if (m_swipeActionsView) {
        const int w = int(std::lround(m_swipeOffset));
        m_swipeActionsView->setGeometry(width() - w, 0, w, height());
    }
    const int inset = int(std::lround(m_separatorInset));
    m_separator->setGeometry(inset + shift, height() - 1, std::max(0, width() - inset), 1);
    // The line overlaps the bottom pixel of the content view, so it must be on top.
    m_separator->raise();
    if (before != m_contentView->size()) {
        layoutContentView();
    }
}

void UITableViewCell::layoutContentView() {
    const int w = m_contentView->width();
    const int h = m_contentView->height();
    int x = int(kMargin);
    if (m_imageView && !m_imageView->image().isNull()) {
        // A 44 high row gives a 36 pixel image at x 15, and text starts at 66. From height 52 on,
        // the side stays at 44.
        const int side = std::min(h - 8, 44);
        m_imageView->setGeometry(x, (h - side) / 2, side, side);
        x += side + int(kMargin);
    } else if (m_imageView) {
        m_imageView->setGeometry(x, 0, 0, 0);
    }
    const int textWidth = std::max(0, w - x - int(kMargin));
    if (m_style == UITableViewCellStyle::Subtitle && m_detailTextLabel) {
        if (m_textLabel) {
            m_textLabel->setGeometry(x, h / 2 - 22, textWidth, 22);
        }
        m_detailTextLabel->setGeometry(x, h / 2 + 1, textWidth, 18);
        return;
    }
    if (m_textLabel) {
        m_textLabel->setGeometry(x, 0, textWidth, h);
    }
    // Both labels get the same rectangle; in Value1 the detail text's right alignment keeps the
    // two apart.
    if (m_detailTextLabel) {
        m_detailTextLabel->setGeometry(x, 0, textWidth, h);
    }
}

void UITableViewCell::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    // While editing, a selected row loses its grey background, and the filled circle marks it if
    // the check is shown. A highlight still shows in either mode.
    const bool showsSelection = m_selectionStyle != UITableViewCellSelectionStyle::None &&
                                (m_highlighted || (m_selected && !m_editing));
    const QColor background = showsSelection ? kSelectedBackground : m_backgroundColor;
    if (background.alpha() > 0) {
        painter.fillRect(rect(), background);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const double shift = editingIndent() - m_swipeOffset;
    if (m_editing && m_showsEditingCheck) {
        const QRectF circle(shift - kEditingIndent + 10, height() / 2.0 - 11, 22, 22);
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kCheckBlue);
            painter.drawEllipse(circle);
            painter.setPen(QPen(Qt::white, 2));
            QPainterPath tick;
            tick.moveTo(circle.left() + 6, circle.center().y());
            tick.lineTo(circle.left() + 10, circle.center().y() + 4);
            tick.lineTo(circle.right() - 5, circle.center().y() - 4);
            // The blue fill must go, or the open tick path would be filled as well as stroked.
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.setPen(QPen(kChevronGrey, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
        }
    }
    if (m_accessoryType != UITableViewCellAccessoryType::None) {
        // Centres the mark in the strip accessoryWidth reserves: 305 in a 320 wide row, or 225
        // when swiped by 80.
        const double cx = width() - m_swipeOffset - kAccessoryWidth / 2.0;
        const double cy = height() / 2.0;
        QPainterPath mark;
        if (m_accessoryType == UITableViewCellAccessoryType::DisclosureIndicator) {
            painter.setPen(QPen(kChevronGrey, 2));
            mark.moveTo(cx - 3, cy - 6);
            mark.lineTo(cx + 3, cy);
            mark.lineTo(cx - 3, cy + 6);
        } else {
            painter.setPen(QPen(kCheckBlue, 2));
            mark.moveTo(cx - 6, cy);
            mark.lineTo(cx - 2, cy + 5);
            mark.lineTo(cx + 6, cy - 5);
        }
        painter.drawPath(mark);
    }
}
