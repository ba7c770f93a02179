/*
 * Covers a host widget with a panel that holds a spinner or custom view and up to two labels, and
 * takes the host's mouse input while it does. Setters, label changes, host resizes and keyboard
 * moves all lead to relayout(), which measures the parts, places the panel and queues a check
 * whether new text should be announced. Hiding marks the HUD finished, fades it, and ends in
 * done(), which runs the completion or returns the focus and schedules deletion. A HUD is
 * therefore good for one hide.
 */
#include "ProgressHUD.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "SoftKeyboard.h"
#include "UIAccessibility.h"
#include "UIActivityIndicatorView.h"
#include "UIKeyboard.h"
#include "UIKeyboardNavigation.h"
#include "UIScrollView.h"
#include "UIView.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// The narrowest width at which the wrapped text takes no more lines than at `width`: its lines
// come out even, and no word or character is left alone on the last one. Never narrower than its
// longest word (a code has no break in it), which a narrower label would cut rather than wrap.
int balancedWidth(const QLabel* label, int width) {
    // The height at full width is the limit to keep; zero or less means the label gives no usable
    // height, and the width stays as it is.
    const int height = label->heightForWidth(width);
    if (height <= 0) {
        return width;
    }
    int low = std::clamp(label->minimumSizeHint().width(), width / 2, width);
    int high = width;
    // Binary search: high always fits the limit, and low moves past each width that does not. From
    // 200 the first try with low at 100 is 150; if the text still fits, the search goes on in 100
    // to 150, otherwise in 151 to 200.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (label->heightForWidth(middle) <= height) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return high;
}

constexpr int kSpacing = 4;
constexpr int kCornerRadius = 5;
} // namespace

ProgressHUD* ProgressHUD::showHUDAddedTo(QWidget* host, bool animated) {
    // The host is the parent and owns the HUD, which also deletes itself after hiding, so callers
    // should not hold a plain pointer past that.
    auto* hud = new ProgressHUD(host);
    hud->showAnimated(animated);
    return hud;
}

ProgressHUD* ProgressHUD::HUDForView(const QWidget* host) {
    if (!host) {
        return nullptr;
    }
    const auto children = host->children();
    // Later children lie above earlier ones, so walking backwards finds the topmost HUD. One that
    // is already fading out is still a child but is passed over.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* hud = qobject_cast<ProgressHUD*>(*it);
        if (hud && !hud->isFinished()) {
            return hud;
        }
    }
    return nullptr;
}

bool ProgressHUD::hideHUDForView(const QWidget* host, bool animated) {
    ProgressHUD* hud = HUDForView(host);
    if (!hud) {
        return false;
    }
    hud->hideAnimated(animated);
    return true;
}

bool ProgressHUD::showsWorkUnderWay(const QWidget* window) {
    const QList<ProgressHUD*> huds = window->findChildren<ProgressHUD*>();
    if (std::any_of(huds.begin(), huds.end(), [](const ProgressHUD* hud) {
            return hud->isVisible() && !hud->isFinished() && hud->isBusy();
        })) {
        return true;
    }
    const QList<UIActivityIndicatorView*> spinners = window->findChildren<UIActivityIndicatorView*>();
    return std::any_of(spinners.begin(), spinners.end(), [](const UIActivityIndicatorView* spinner) {
        if (!spinner->isVisible() || !spinner->isAnimating()) {
            return false;
        }
        // A spinner anywhere inside a scroll view belongs to its content and does not count as
        // work that occupies the window.
        for (QWidget* up = spinner->parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<UIScrollView*>(up)) {
                return false;
            }
        }
        return true;
    });
}

ProgressHUD::ProgressHUD(QWidget* host) : QWidget(host) {
    UIAccessibility::install();
    setObjectName(QStringLiteral("progressHUD"));
    m_indicator = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::WhiteLarge, this);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setPixelSize(16);
    font.setBold(true);
    m_label->setFont(font);
    m_detailsLabel = new QLabel(this);
    m_detailsLabel->setAlignment(Qt::AlignCenter);
    m_detailsLabel->setWordWrap(true);
    font.setPixelSize(12);
    m_detailsLabel->setFont(font);
    // The labels let the mouse through to the HUD itself, which accepts the press.
    for (QWidget* part : {static_cast<QWidget*>(m_label), static_cast<QWidget*>(m_detailsLabel)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    applyContentColor();
    setGeometry(host->rect());
    // The HUD is not in a layout, so it watches the host for resizes to keep covering it.
    host->installEventFilter(this);
    // The panel keeps out from under the keyboard as it comes and goes.
    NotificationCenter::defaultCenter().addObserver(UIKeyboardDidChangeFrameNotification, this,
                                                    [this](const Notification&) { relayout(); });
    // Last, because it runs relayout(), which needs the indicator and both labels.
    setMode(ProgressHUDMode::Indeterminate);
}

ProgressHUD::~ProgressHUD() {
    // The observer's callback captures this, so it must not outlive the HUD.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ProgressHUD::showAnimated(bool animated) {
    m_finished = false;
    // What the action that brought the HUD took the focus from (a field whose editing the
    // submit ended, a button that ended its own focus), to give back once it has been said.
    if (!QApplication::focusWidget()) {
        const auto& navigation = UIKeyboardNavigation::shared();
        m_returnFocus = navigation.releasedNow();
        // Focus released just now is the best match. The widget that held it last is only used
        // while the keyboard is in use.
        if (!m_returnFocus.isValid() && navigation.isKeyboardInUse()) {
            m_returnFocus = navigation.lastHeld();
        }
    }
    show();
    raise();
    relayout();
    if (animated) {
        // Starts from fully transparent, after layout, so the panel fades in at its final place.
        UIView::applyAlpha(this, 0.0);
        UIView::animate(kAnimationDuration, [this] { UIView::setAlpha(this, 1.0); });
    } else {
        UIView::applyAlpha(this, 1.0);
    }
}

QString ProgressHUD::spokenText() const {
    return UIAccessibility::labelsText(this);
}

void ProgressHUD::setBusy(bool busy) {
    // announceIfNew() says nothing while the HUD is busy, so a change here can make text that is
    // already shown due for announcement.
    m_busy = busy;
    textsMayHaveChanged();
}

void ProgressHUD::textsMayHaveChanged() {
    // Cleared and said again (an overlay reused for the same error), it is news again.
    if (spokenText().isEmpty()) {
        m_announced.clear();
    }
    if (m_announcePending) {
        return;
    }
    // Several changes in one go lead to a single check: setting the title and then the details
    // queues one call, which reads both texts once control is back in the event loop.
    m_announcePending = true;
    QPointer<ProgressHUD> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard] {
            if (guard) {
                guard->m_announcePending = false;
                guard->announceIfNew();
            }
        },
        Qt::QueuedConnection);
}

void ProgressHUD::announceIfNew() {
    // These cases leave m_announced untouched, so the same text can still be announced at a later
    // check.
    if (m_finished || !isVisible() || isBusy()) {
        return;
    }
    const QString said = spokenText();
    // relayout() asks for a check on every resize or keyboard move, so unchanged text must not be
    // spoken again.
    if (said.isEmpty() || said == m_announced) {
        return;
    }
    m_announced = said;
    UIAccessibility::postAlert(this);
}

void ProgressHUD::hideAnimated(bool animated) {
    // An immediate hide replaces a delayed one; the task is cancelled even if the HUD is already
    // finished.
    if (m_hideTask) {
        dispatch::cancel(m_hideTask);
        m_hideTask = 0;
    }
    if (m_finished) {
        return;
    }
    // Set before the fade, so HUDForView() no longer finds this HUD and a second hide does not
    // reach done() again.
    m_finished = true;
    if (!animated) {
        done();
        return;
    }
    QPointer<ProgressHUD> guard(this);
    UIView::animate(
        kAnimationDuration, [this] { UIView::setAlpha(this, 0.0); },
        [guard](bool) {
            if (guard) {
                guard->done();
            }
        });
}

void ProgressHUD::hideAnimated(bool animated, double afterDelay) {
    // A new delay replaces the old one instead of adding a second hide.
    if (m_hideTask) {
        dispatch::cancel(m_hideTask);
    }
    m_hideTask = dispatch::mainAfter(
        afterDelay,
        [this, animated] {
            // Cleared first, or hideAnimated() would try to cancel the very task that is running.
            m_hideTask = 0;
            hideAnimated(animated);
        },
        this);
}

void ProgressHUD::done() {
    hide();
    m_indicator->stopAnimating();
    // Moved out and cleared before the call, so the completion runs once and does not depend on
    // the member.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    // Deletion waits for the event loop, so the rest of this function can still use the object.
    deleteLater();
    if (completion) {
        // What follows the HUD (a page it closes) decides where the focus goes.
        completion();
        return;
    }
    giveFocusBack();
}

void ProgressHUD::giveFocusBack() {
    const UIKeyboardNavigation::Target target = std::exchange(m_returnFocus, {});
    // Focus that has gone elsewhere in the meantime is left alone, as is a target that is gone or
    // hidden.
    if (QApplication::focusWidget() || !target.isValid() || !target.widget->isVisible()) {
        return;
    }
    // The target must lie in the window's current focus scope. If another screen has become the
    // scope, focus is not pulled back beneath it.
    QWidget* scope = UIKeyboardNavigation::focusScope(target.widget->window());
    if (scope && (scope == target.widget || scope->isAncestorOf(target.widget))) {
        UIKeyboardNavigation::shared().restore(target);
    }
}

void ProgressHUD::setMode(ProgressHUDMode mode) {
    m_mode = mode;
    if (mode == ProgressHUDMode::Indeterminate) {
        m_indicator->startAnimating();
    } else {
        m_indicator->stopAnimating();
    }
    // The custom view is kept while another mode is on, only hidden, so switching back shows it
    // again.
    if (m_customView) {
        m_customView->setVisible(mode == ProgressHUDMode::CustomView);
    }
    relayout();
}

void ProgressHUD::setCustomView(QWidget* view) {
    // The HUD owns its custom view: a replaced one is deleted, while setting the same view again
    // keeps it.
    if (m_customView && m_customView != view) {
        delete m_customView.data();
    }
    m_customView = view;
    if (view) {
        view->setParent(this);
        view->setVisible(m_mode == ProgressHUDMode::CustomView);
    }
    relayout();
}

void ProgressHUD::setMargin(int margin) {
    m_margin = margin;
    relayout();
}

void ProgressHUD::setMinSize(const QSize& size) {
    m_minSize = size;
    relayout();
}

void ProgressHUD::setSquare(bool square) {
    m_square = square;
    relayout();
}

void ProgressHUD::setBezelColor(const QColor& color) {
    m_bezelColor = color;
    update();
}

void ProgressHUD::setContentColor(const QColor& color) {
    m_contentColor = color;
    applyContentColor();
}

void ProgressHUD::applyContentColor() {
    // The ARGB form keeps the colour's transparency: white at alpha 128 becomes #80ffffff.
    const QString style =
        QStringLiteral("color: %1; background: transparent;").arg(m_contentColor.name(QColor::HexArgb));
    m_label->setStyleSheet(style);
    m_detailsLabel->setStyleSheet(style);
    m_indicator->setColor(m_contentColor);
}

bool ProgressHUD::isUserInteractionEnabled() const {
    return !testAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgressHUD::setUserInteractionEnabled(bool enabled) {
    // Disabled, the HUD lets clicks fall through to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void ProgressHUD::relayout() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    setGeometry(host->rect());
    // Text wraps inside the host with room for the margins on both sides.
    const int maxContentWidth = std::max(0, width() - 4 * m_margin);
    // The parts are gathered in drawing order from top to bottom, and sizes below runs parallel to
    // this list. For the width limit, a 320 wide host and a margin of 20 leave 240 for text.
    QList<QWidget*> parts;
    if (m_mode == ProgressHUDMode::Indeterminate) {
        parts.append(m_indicator);
    } else if (m_mode == ProgressHUDMode::CustomView && m_customView) {
        parts.append(m_customView);
    }
    m_label->setVisible(!m_label->text().isEmpty());
    // Asks whether the label would show if the HUD did, since layout also runs before the HUD
    // itself is visible.
    if (m_label->isVisibleTo(this)) {
        parts.append(m_label);
    }
    m_detailsLabel->setVisible(!m_detailsLabel->text().isEmpty());
    if (m_detailsLabel->isVisibleTo(this)) {
        parts.append(m_detailsLabel);
    }
    QList<QSize> sizes;
    int contentWidth = 0;
    int contentHeight = 0;
    for (QWidget* part : parts) {
        QSize size = part->sizeHint();
        // A custom view that was given a size explicitly keeps it; otherwise its size hint counts.
        if (part == m_customView && part->testAttribute(Qt::WA_Resized)) {
            size = part->size();
        }
        if (auto* label = qobject_cast<QLabel*>(part)) {
            int textWidth = std::min(maxContentWidth, label->sizeHint().width());
            // Only the details label wraps. The title keeps its one-line height and is cut to the
            // width limit.
            if (label->wordWrap()) {
                textWidth = balancedWidth(label, textWidth);
            }
            size = QSize(textWidth,
                         label->wordWrap() ? label->heightForWidth(textWidth) : label->sizeHint().height());
            if (size.height() < 0) {
                size.setHeight(label->sizeHint().height());
            }
        }
        sizes.append(size);
        contentWidth = std::max(contentWidth, size.width());
        // The size is already in the list, so spacing is added from the second part on: heights
        // 37, 20 and 15 make 37 + 24 + 19 = 80.
        contentHeight += size.height() + (sizes.size() > 1 ? kSpacing : 0);
    }
    // Content of 100 by 80 with a margin of 20 gives 140 by 120, or 140 by 140 when square. The
    // minimum size applies before squaring.
    int bezelWidth = std::max(contentWidth + 2 * m_margin, m_minSize.width());
    int bezelHeight = std::max(contentHeight + 2 * m_margin, m_minSize.height());
    if (m_square) {
        bezelWidth = bezelHeight = std::max(bezelWidth, bezelHeight);
    }
    const QRect room = roomAboveKeyboard();
    // Centred in the room above the keyboard: 400 high, it puts a 120 high panel at 140. A panel
    // taller than the room starts at the top edge at the earliest.
    m_bezel = QRect((width() - bezelWidth) / 2, std::max(0, room.top() + (room.height() - bezelHeight) / 2),
                    bezelWidth, bezelHeight);
    // The panel can be taller than content plus margins, through squaring or the minimum size, so
    // the stack is centred in it: (140 - 80) / 2 = 30 from its top.
    int y = m_bezel.top() + (bezelHeight - contentHeight) / 2;
    for (int i = 0; i < parts.size(); ++i) {
        const QSize size = sizes[i];
        parts[i]->setGeometry(m_bezel.left() + (bezelWidth - size.width()) / 2, y, size.width(),
                              size.height());
        y += size.height() + kSpacing;
    }
    update();
    // Changed label text arrives here as a layout request, so this is where new text gets noticed.
    textsMayHaveChanged();
}

QRect ProgressHUD::roomAboveKeyboard() const {
    const SoftKeyboard& keyboard = SoftKeyboard::shared();
    // A keyboard in another window takes no room from this one.
    if (!keyboard.isVisible() || keyboard.window() != window()) {
        return rect();
    }
    const int keyboardTop = mapFrom(window(), keyboard.frame().topLeft()).y();
    QRect room = rect();
    // QRect's bottom is the last row inside, hence the minus one: a keyboard top at 500 leaves
    // rows 0 to 499. If nothing is left above it, the whole area is used.
    room.setBottom(std::min(room.bottom(), keyboardTop - 1));
    return room.height() > 0 ? room : rect();
}

void ProgressHUD::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_bezelColor);
    // Only the panel is painted, so the host stays visible around it.
    painter.drawRoundedRect(m_bezel, kCornerRadius, kCornerRadius);
}

bool ProgressHUD::event(QEvent* event) {
    // A label whose text changed asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    return QWidget::event(event);
}

bool ProgressHUD::eventFilter(QObject* watched, QEvent* event) {
    // relayout() copies the host's rectangle, so its size is current by then. The event is passed
    // on and the host still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressHUD::mousePressEvent(QMouseEvent* event) {
    // The HUD takes the host's touches while it shows.
    event->accept();
}
