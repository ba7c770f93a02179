#pragma once

#include "UIGestureRecognizerDelegate.h"
#include "UIPanGestureRecognizer.h"
#include "UIViewController.h"
#include "WQInteractionController.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>

// Drives an interactive transition with a pan on a controller's view: the blocks say whether a
// swipe may start, how far it has got, and what to do when it begins, moves and ends. A swipe
// that ends past a quarter finishes the transition; otherwise it is cancelled.
class WQSwipeInteractionAnimator : public QObject,
                                   public WQInteractionController,
                                   public UIGestureRecognizerDelegate {
    Q_OBJECT
public:
    using Transition = std::shared_ptr<UIPercentDrivenInteractiveTransition>;
    // Where the touch started and its velocity, in the controller's view; non-zero allows it.
    using AllowSwipe = std::function<int(QPointF location, QPointF velocity)>;
    using Progress = std::function<double(QPointF location, QPointF translation, QPointF velocity)>;

    static std::shared_ptr<WQSwipeInteractionAnimator>
    interactionControllerWithViewController(UIViewController* viewController);
    explicit WQSwipeInteractionAnimator(UIViewController* viewController);
    ~WQSwipeInteractionAnimator() override;

    [[nodiscard]] Transition requireInteractiveTransition() const;

    [[nodiscard]] UIViewController* viewController() const override { return m_viewController; }
    [[nodiscard]] Transition interactiveTransition() const override { return m_interactiveTransition; }
    [[nodiscard]] bool interactionInProgress() const override { return m_interactionInProgress; }

    [[nodiscard]] bool enable() const;
    void setEnable(bool enable);
    void setAllowSwipe(AllowSwipe allowSwipe) { m_allowSwipe = std::move(allowSwipe); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setBegin(std::function<void(const Transition&)> begin) { m_begin = std::move(begin); }
    void setEnd(std::function<void(const Transition&, bool finished)> end) { m_end = std::move(end); }
    void setUpdate(std::function<void(const Transition&, double progress)> update) {
        m_update = std::move(update);
    }

    // Lives on the controller's view (and goes with it).
    [[nodiscard]] UIPanGestureRecognizer* panGestureRecognizer() const { return m_panGestureRecognizer; }

    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override;

    // A swipe that ends beyond this progress finishes.
    static constexpr double kFinishThreshold = 0.25;

private:
    void prepareGestureRecognizerInView(QWidget* view);
    void handlePanGestureRecognizer();
    [[nodiscard]] double currentProgress() const;

    QPointer<UIViewController> m_viewController;
    QPointer<UIPanGestureRecognizer> m_panGestureRecognizer;
    Transition m_interactiveTransition;
    bool m_interactionInProgress = false;
    AllowSwipe m_allowSwipe;
    Progress m_progress;
    std::function<void(const Transition&)> m_begin;
    std::function<void(const Transition&, bool)> m_end;
    std::function<void(const Transition&, double)> m_update;
};
