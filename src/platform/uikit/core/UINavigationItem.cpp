/*
 * Holds what one screen puts in the bar and emits changed() after a setter stores something, so a
 * listener can read the values again. The single-item setters wrap their item in a list and go
 * through the list setters, so each call emits once.
 */
#include "UINavigationItem.h"

#include <QWidget>

UINavigationItem::~UINavigationItem() {
    // The guarded pointer is null if the view was already destroyed elsewhere, for instance by its
    // parent widget, so it isn't deleted twice.
    delete m_titleView.data();
}

void UINavigationItem::setTitle(const QString& title) {
    if (m_title == title) {
        return;
    }
    m_title = title;
    emit changed();
}

void UINavigationItem::setTitleView(QWidget* view) {
    if (m_titleView == view) {
        return;
    }
    // The old view is destroyed, not just detached: callers must not keep its pointer.
    delete m_titleView.data();
    m_titleView = view;
    emit changed();
}

UIBarButtonItemPtr UINavigationItem::leftBarButtonItem() const {
    return m_leftItems.isEmpty() ? nullptr : m_leftItems.first();
}

void UINavigationItem::setLeftBarButtonItem(UIBarButtonItemPtr item) {
    // A null item gives an empty list, which clears the side instead of storing a null entry.
    setLeftBarButtonItems(item ? QList<UIBarButtonItemPtr>{item} : QList<UIBarButtonItemPtr>{});
}

void UINavigationItem::setLeftBarButtonItems(const QList<UIBarButtonItemPtr>& items) {
    m_leftItems = items;
    emit changed();
}

UIBarButtonItemPtr UINavigationItem::rightBarButtonItem() const {
    return m_rightItems.isEmpty() ? nullptr : m_rightItems.first();
}

void UINavigationItem::setRightBarButtonItem(UIBarButtonItemPtr item) {
    setRightBarButtonItems(item ? QList<UIBarButtonItemPtr>{item} : QList<UIBarButtonItemPtr>{});
}

void UINavigationItem::setRightBarButtonItems(const QList<UIBarButtonItemPtr>& items) {
    m_rightItems = items;
    emit changed();
}

void UINavigationItem::setHidesBackButton(bool hides) {
    m_hidesBackButton = hides;
    emit changed();
}
