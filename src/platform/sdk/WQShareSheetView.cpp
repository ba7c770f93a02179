/*
 * The constructor lays out the whole sheet without a parent and leaves it hidden; show() then puts
 * it into a host window, which owns it from there on. Cancel, Escape, a press outside the panel
 * and a tap on an item all end in dismiss(), so the focus hand-off and the disappear block happen
 * in one place. Closing hides the sheet and deletes nothing, so it can be shown again.
 */
#include "WQShareSheetView.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "UIAccessibility.h"
#include "UIFocusHandOff.h"
#include "UIKeyboardNavigation.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 50;

} // namespace

WQShareSheetView* WQShareSheetView::shareViewWithShareItems(const QList<WQShareSheetItemPtr>& shareItems,
                                                            const QList<WQShareSheetItemPtr>& functionItems,
                                                            const QString& title) {
    return new WQShareSheetView(shareItems, functionItems, title);
}

WQShareSheetView::WQShareSheetView(const QList<WQShareSheetItemPtr>& shareItems,
                                   const QList<WQShareSheetItemPtr>& functionItems, const QString& title) {
    setObjectName(QStringLiteral("shareSheet"));
    // A dialog to a screen reader and to the keyboard: the focus stays in it while it shows,
    // and Escape is its cancel.
    UIAccessibility::setRole(this, QAccessible::Dialog);
    setAccessibleName(title);
    UIKeyboardNavigation::setEscape(this, [this] { dismiss(); });
    // Without this attribute a QWidget subclass does not paint its style sheet background, and the
    // dimming would be missing.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral(
        "#shareSheet { background: rgba(0,0,0,100); } #shareSheetPanel { background: #f5f5f5; }"));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("shareSheetPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 12, 0, int(DeviceProfile::current().homeIndicatorHeight));
    auto* heading = new QLabel(title, m_panel);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: #666; font-size: 14px;"));
    column->addWidget(heading);
    column->addWidget(makeRow(shareItems));
    if (!functionItems.isEmpty()) {
        column->addWidget(makeRow(functionItems));
    }
    auto* cancel = new QToolButton(m_panel);
    cancel->setText(QStringLiteral("取消"));
    cancel->setAutoRaise(true);
    cancel->setMinimumHeight(50);
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cancel->setStyleSheet(QStringLiteral("QToolButton { background: white; font-size: 16px; color: #333; }"));
    connect(cancel, &QToolButton::clicked, this, &WQShareSheetView::dismiss);
    column->addWidget(cancel);
}

QWidget* WQShareSheetView::makeRow(const QList<WQShareSheetItemPtr>& items) {
    auto* row = new QWidget(m_panel);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(20);
    for (const WQShareSheetItemPtr& item : items) {
        auto* button = new QToolButton(row);
        button->setText(item->title);
        button->setIcon(QIcon(ImageAssets::pixmap(item->icon)));
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setStyleSheet(QStringLiteral("QToolButton { font-size: 12px; color: #333; }"));
        // The connection keeps its own copy, so a handler changed on the item later has no effect
        // here.
        const std::function<void()> handler = item->handler;
        connect(button, &QToolButton::clicked, this, [this, handler] {
            dismiss();
            if (handler) {
                handler();
            }
        });
        layout->addWidget(button);
        // Share targets come first, then functions, as the constructor makes the rows in that
        // order; cancel is not among them.
        m_buttons.append(button);
    }
    layout->addStretch();
    return row;
}

void WQShareSheetView::show() {
    QWidget* host = UIWindow::keyWindow();
    if (!host) {
        host = QApplication::activeWindow();
    }
    // With no host the sheet stays hidden, and the disappear block does not run.
    if (!host) {
        return;
    }
    setParent(host);
    setGeometry(host->rect());
    raise();
    // Qualified because this class's show() hides the base one. It has to follow setParent(),
    // which hides a widget on its move to a new parent.
    QWidget::show();
    UIFocusHandOff::panelDidShow(this);
}

void WQShareSheetView::dismiss() {
    // Tests isHidden(), not isVisible(), so a sheet whose host is hidden can still be closed. A
    // second call, even from the disappear block, does nothing.
    if (isHidden()) {
        return;
    }
    UIFocusHandOff::releaseFocusFrom(this);
    hide();
    UIFocusHandOff::panelDidHide(this);
    if (m_disappearBlock) {
        m_disappearBlock();
    }
}

void WQShareSheetView::mousePressEvent(QMouseEvent* event) {
    // Presses that the panel's children leave unhandled travel up to here too, so the position
    // decides.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
}

void WQShareSheetView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int height = m_panel->sizeHint().height();
    // Pins the panel to the bottom edge at full width: in a sheet 800 high, a panel wanting 260
    // starts at y = 540.
    m_panel->setGeometry(0, this->height() - height, width(), height);
}
