/*
 * Builds bar items through factories that fill in the fields for each kind. The custom view is
 * owned but held in a QPointer, so one already destroyed elsewhere reads as null and is not
 * deleted again.
 */
#include "UIBarButtonItem.h"

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withTitle(const QString& title, Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->m_title = title;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withImage(const QIcon& image, Action action) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->m_image = image;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::withCustomView(QWidget* customView) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->setCustomView(customView);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::fixedSpace(int width) {
    auto item = std::make_shared<UIBarButtonItem>();
    item->m_width = width;
    return item;
}

UIBarButtonItem::~UIBarButtonItem() {
    delete m_customView.data();
}

void UIBarButtonItem::setCustomView(QWidget* view) {
    // Setting the same view again must not delete it; passing null deletes the old view and leaves
    // none.
    if (m_customView && m_customView != view) {
        delete m_customView.data();
    }
    m_customView = view;
}

void UIBarButtonItem::trigger() const {
    if (m_enabled && m_action) {
        m_action();
    }
}
