/*
 * Stores what a tab shows and emits changed() after each such write, even when the value is the
 * same; recording the widgets that display the item emits nothing.
 */
#include "UITabBarItem.h"

#include <QWidget>

void UITabBarItem::setTitle(const QString& title) {
    m_title = title;
    emit changed();
}

void UITabBarItem::setImage(const QIcon& image) {
    m_image = image;
    emit changed();
}

void UITabBarItem::setSelectedImage(const QIcon& image) {
    m_selectedImage = image;
    emit changed();
}

void UITabBarItem::setBadgeValue(const QString& value) {
    m_badgeValue = value;
    emit changed();
}

void UITabBarItem::setBadgeColor(const QColor& color) {
    m_badgeColor = color;
    emit changed();
}

void UITabBarItem::setViews(QWidget* view, QWidget* imageView) {
    m_view = view;
    m_imageView = imageView;
}
