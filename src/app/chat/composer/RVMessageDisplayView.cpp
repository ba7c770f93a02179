/*
 * Shows selectable, read-only text and replaces the usual context menu of a text edit with one of
 * its own. The menu is built once in the constructor and reused; its actions work on the current
 * selection, and its show and hide signals are passed on as the view's own.
 */
#include "RVMessageDisplayView.h"

#include <QContextMenuEvent>
#include <QMenu>

RVMessageDisplayView::RVMessageDisplayView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("消息内容"));
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("全选"), this, [this] { selectAll(); });
    m_menu->addAction(QStringLiteral("拷贝"), this, [this] { copy(); });
    m_menu->addAction(QStringLiteral("转发"), this, [this] { forwarding(); });
    // Both signals come from the menu's "about to" signals, so editMenuDidShow is emitted just
    // before the menu is on screen.
    connect(m_menu, &QMenu::aboutToShow, this, &RVMessageDisplayView::editMenuDidShow);
    connect(m_menu, &QMenu::aboutToHide, this, &RVMessageDisplayView::editMenuDidHide);
}

bool RVMessageDisplayView::canPerformAction(EditAction action) {
    return action != EditAction::Other;
}

void RVMessageDisplayView::forwarding() {
    // With no handler set, the action does nothing.
    if (m_forwardingClickedHandle) {
        m_forwardingClickedHandle(this);
    }
}

void RVMessageDisplayView::showEditMenu(const QPoint& at) {
    // An open menu stays where it is; a second request doesn't move it.
    if (!m_menu->isVisible()) {
        m_menu->popup(mapToGlobal(at));
    }
}

void RVMessageDisplayView::hideEditMenu() {
    m_menu->hide();
}

bool RVMessageDisplayView::isEditMenuVisible() const {
    return m_menu && m_menu->isVisible();
}

void RVMessageDisplayView::contextMenuEvent(QContextMenuEvent* event) {
    showEditMenu(event->pos());
}
