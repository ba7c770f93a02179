#pragma once

#include "UICollectionView.h"

#include <QPointer>

class UIGestureRecognizer;

// The horizontal page view of the paged containers. On its first page a rightward swipe may
// still leave the screen through the navigation stack's back gesture; on any later page the
// back gesture stays out of touches that start here, so the swipe pages back instead.
class RVCollectionView : public UICollectionView {
    Q_OBJECT
public:
    using UICollectionView::UICollectionView;
    ~RVCollectionView() override;

    // Whether the back gesture may run together with this view's own drag now.
    [[nodiscard]] bool sharesTouchesWithBackGesture() const { return contentOffset().x() <= 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] UIGestureRecognizer* enclosingBackGesture() const;
    void restoreBackGesture();

    QPointer<UIGestureRecognizer> m_heldBackGesture;
};
