/*
 * Holds off the navigation back gesture for the length of a touch that begins on a later page. The
 * press disables the gesture found on the nearest ancestor that has one, and the release or the
 * destructor enables it again.
 */
#include "RVCollectionView.h"

#include "UIGestureRecognizer.h"

#include <QMouseEvent>

namespace {
// The object name the navigation stack gives its back gesture.
const QString kBackGestureName = QStringLiteral("interactivePopGestureRecognizer");
} // namespace

RVCollectionView::~RVCollectionView() {
    restoreBackGesture();
}

UIGestureRecognizer* RVCollectionView::enclosingBackGesture() const {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* gesture =
                ancestor->findChild<UIGestureRecognizer*>(kBackGestureName, Qt::FindDirectChildrenOnly)) {
            return gesture;
        }
    }
    return nullptr;
}

void RVCollectionView::mousePressEvent(QMouseEvent* event) {
    // A press whose release never arrived may still hold the gesture, so it is given back before
    // deciding anew.
    restoreBackGesture();
    if (!sharesTouchesWithBackGesture()) {
        UIGestureRecognizer* gesture = enclosingBackGesture();
        // Only an enabled gesture is held; otherwise the release would switch on one that other
        // code had disabled.
        if (gesture && gesture->isEnabled()) {
            gesture->setEnabled(false);
            m_heldBackGesture = gesture;
        }
    }
    UICollectionView::mousePressEvent(event);
}

void RVCollectionView::mouseReleaseEvent(QMouseEvent* event) {
    UICollectionView::mouseReleaseEvent(event);
    restoreBackGesture();
}

void RVCollectionView::restoreBackGesture() {
    if (m_heldBackGesture) {
        m_heldBackGesture->setEnabled(true);
        m_heldBackGesture = nullptr;
    }
}
