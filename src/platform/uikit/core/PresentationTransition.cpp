/*
 * Shows a controller's view over its window and takes it away again, with links and flags kept on
 * the controllers themselves. Both directions check and link first, start the appearance
 * transitions, then animate or go straight to a shared finish step that ends those transitions,
 * hands over the focus and runs the completion. m_presentationBusy on the presenter spans that
 * time: a present meanwhile is refused, while a dismiss is queued and run after the finish step.
 */
#include "PresentationTransition.h"

#include "Log.h"
#include "UIFocusHandOff.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QWidget>

#include <utility>

namespace {

QString nameOf(const UIViewController* controller) {
    if (!controller) {
        return QStringLiteral("(null)");
    }
    return QString::fromLatin1(controller->metaObject()->className());
}

QWidget* makeDimmingView(QWidget* window, double alpha) {
    auto* dim = new QWidget(window);
    dim->setObjectName(QStringLiteral("presentationDimmingView"));
    // Alpha is clamped before scaling, so 0.5 gives 127 and anything above 1 gives 255.
    UIView::setBackgroundColor(dim, QColor(0, 0, 0, int(std::clamp(alpha, 0.0, 1.0) * 255)));
    dim->setGeometry(window->rect());
    dim->show();
    dim->raise();
    return dim;
}

} // namespace

void PresentationTransition::present(UIViewController* presenter, UIViewController* controller, bool animated,
                                     Completion completion) {
    if (!controller || controller == presenter) {
        return;
    }
    if (presenter->m_presented || presenter->m_presentationBusy) {
        logWarning(QStringLiteral("Attempt to present %1 on %2 which is already presenting %3")
                       .arg(nameOf(controller), nameOf(presenter), nameOf(presenter->m_presented)));
        // A refused controller may have no other owner, so it is given up here instead of being
        // leaked.
        UIViewController::releaseIfUnowned(controller);
        return;
    }
    // This controller is in use as a presented screen, a child or a window's root, so unlike the
    // other refusals it is not released.
    if (controller->m_presenting || controller->m_parent || controller->m_isWindowRoot) {
        logWarning(QStringLiteral("Attempt to present %1, which is already shown elsewhere")
                       .arg(nameOf(controller)));
        return;
    }
    UIWindow* window = presenter->window();
    if (!window) {
        logWarning(QStringLiteral("Attempt to present %1 on %2 whose view is not in the window hierarchy")
                       .arg(nameOf(controller), nameOf(presenter)));
        UIViewController::releaseIfUnowned(controller);
        return;
    }
    UIFocusHandOff::screenWillCover(controller, window);
    presenter->m_presented = controller;
    controller->m_presenting = presenter;
    controller->setParent(presenter);
    // Set before the view is loaded and the appearance callbacks run, so that a present or dismiss
    // made from within them already finds the presenter busy.
    presenter->m_presentationBusy = true;
    controller->m_beingPresented = true;

    const bool fullScreen = controller->modalPresentationStyle() == UIModalPresentationStyle::FullScreen;
    const QRect bounds = window->rect();
    QWidget* dim = nullptr;
    // A full screen view covers everything, so only other styles get a dimming view. It is raised
    // before the controller's view and thus ends up beneath it.
    if (!fullScreen && controller->presentationDimming() > 0.0) {
        dim = makeDimmingView(window, controller->presentationDimming());
        controller->m_dimmingView = dim;
    }
    QWidget* view = controller->view();
    UIView::applyAlpha(view, 1.0);
    view->setParent(window);
    view->setGeometry(bounds);
    view->show();
    view->raise();

    // Only a full screen presentation hides the presenter; under other styles it stays visible and
    // gets no appearance callbacks.
    if (fullScreen) {
        presenter->beginAppearanceTransition(false, animated);
    }
    controller->beginAppearanceTransition(true, animated);

    // The animation outlives this call and either controller may be deleted during it, so the
    // finish step checks each one separately.
    QPointer<UIViewController> presenterGuard(presenter);
    QPointer<UIViewController> controllerGuard(controller);
    auto finish = [presenterGuard, controllerGuard, fullScreen, completion = std::move(completion)](bool) {
        if (presenterGuard) {
            presenterGuard->m_presentationBusy = false;
            if (fullScreen) {
                // Hidden only now, because the presenter has to stay visible behind the incoming
                // view while that moves or fades. Focus is released before its view is hidden.
                if (presenterGuard->m_view) {
                    UIFocusHandOff::releaseFocusFromCovered(presenterGuard->m_view);
                    presenterGuard->m_view->hide();
                }
                presenterGuard->endAppearanceTransition();
            }
        }
        if (controllerGuard) {
            controllerGuard->m_beingPresented = false;
            controllerGuard->endAppearanceTransition();
            UIFocusHandOff::screenDidArrive(controllerGuard, controllerGuard->m_view);
        }
        if (completion) {
            completion();
        }
        // Comes last: the busy flag is cleared and the completion has run, so a dismissal that
        // waited for this presentation can go ahead.
        runPendingDismissals(presenterGuard);
    };
    // Without animation the completion runs before present() returns.
    if (!animated) {
        finish(true);
        return;
    }
    // Anything not full screen fades, whatever its transition style, together with its dimming.
    if (controller->modalTransitionStyle() == UIModalTransitionStyle::CrossDissolve || !fullScreen) {
        UIView::applyAlpha(view, 0.0);
        if (dim) {
            UIView::applyAlpha(dim, 0.0);
        }
        UIView::animate(
            kDuration,
            [view, dim] {
                UIView::setAlpha(view, 1.0);
                if (dim) {
                    UIView::setAlpha(dim, 1.0);
                }
            },
            finish);
        return;
    }
    // Starts just below the window, so a window 800 high puts the view at y 800, and slides up to
    // the bounds.
    view->move(0, bounds.height());
    UIView::animate(
        kDuration, 0.0, UIViewAnimationCurve::EaseOut, [view, bounds] { UIView::setFrame(view, bounds); },
        finish);
}

void PresentationTransition::dismiss(UIViewController* presenter, bool animated, Completion completion) {
    UIViewController* first = presenter->m_presented;
    if (!first) {
        return;
    }
    // Collected from the top down: if A presented B and B presented C, dismissing from A gives C,
    // B. No state is changed until the whole chain is known to be idle.
    QList<QPointer<UIViewController>> chain;
    for (UIViewController* c = first; c; c = c->m_presented) {
        // The flag sits on the presenting side, so the first link is checked on the presenter and
        // each further link on the chain's own controller. The dismissal is queued on whichever is
        // busy, since that one's finish step runs the queue.
        UIViewController* busy = c == first && presenter->m_presentationBusy ? presenter
                                 : c->m_presentationBusy                     ? c
                                                                             : nullptr;
        if (busy) {
            QPointer<UIViewController> presenterGuard(presenter);
            busy->m_pendingDismissals.append([presenterGuard, animated, completion = std::move(completion)] {
                if (presenterGuard) {
                    dismiss(presenterGuard, animated, completion);
                }
            });
            return;
        }
        chain.prepend(c);
    }
    // From here a second dismiss on this presenter queues itself, and a present on it is refused.
    presenter->m_presentationBusy = true;
    const bool firstFullScreen = first->modalPresentationStyle() == UIModalPresentationStyle::FullScreen;
    UIViewController* top = chain.first();
    for (const auto& c : chain) {
        c->m_beingDismissed = true;
        c->beginAppearanceTransition(false, animated);
        // Only the topmost view is animated. Those between it and the presenter vanish at once, or
        // they would show through as it leaves.
        if (c != top && c->m_view) {
            UIFocusHandOff::releaseFocusFrom(c->m_view);
            c->m_view->hide();
            if (c->m_dimmingView) {
                c->m_dimmingView->hide();
            }
        }
    }
    // The presenter's view was hidden when the full screen presentation finished, so it must be
    // back before the top view uncovers it.
    if (firstFullScreen) {
        if (presenter->m_view) {
            presenter->m_view->show();
        }
        presenter->beginAppearanceTransition(true, animated);
    }

    QPointer<UIViewController> presenterGuard(presenter);
    auto finish = [presenterGuard, chain, firstFullScreen, completion = std::move(completion)](bool) {
        for (const auto& c : chain) {
            if (!c) {
                continue;
            }
            if (c->m_view) {
                UIFocusHandOff::releaseFocusFrom(c->m_view);
                c->m_view->hide();
            }
            // The dimming view is a child of the window, not of the controller's view, so it would
            // stay behind if it were not deleted here.
            delete c->m_dimmingView.data();
            c->m_beingDismissed = false;
            c->endAppearanceTransition();
        }
        if (presenterGuard) {
            // The presenter is free again before any completion runs, so a completion may present
            // something new from it.
            presenterGuard->m_presentationBusy = false;
            presenterGuard->m_presented = nullptr;
            if (firstFullScreen) {
                presenterGuard->endAppearanceTransition();
            }
        }
        for (const auto& c : chain) {
            UIFocusHandOff::screenDidLeave(c);
        }
        for (const auto& c : chain) {
            if (c) {
                c->m_presenting = nullptr;
                c->m_presented = nullptr;
                // presenting made the presenter the parent. The links are cut before
                // releaseIfUnowned(), so that they no longer tie the controller to it.
                c->setParent(nullptr);
                UIViewController::releaseIfUnowned(c);
            }
        }
        if (completion) {
            completion();
        }
        runPendingDismissals(presenterGuard);
    };
    QWidget* view = top->m_view;
    QWidget* dim = top->m_dimmingView;
    // A top controller without a view has nothing to animate.
    if (!animated || !view) {
        finish(true);
        return;
    }
    // The same choice as in present(), so a screen leaves the way it came.
    const bool fade = top->modalTransitionStyle() == UIModalTransitionStyle::CrossDissolve ||
                      top->modalPresentationStyle() != UIModalPresentationStyle::FullScreen;
    const QRect below = view->geometry().translated(0, view->height());
    UIView::animate(
        kDuration, 0.0, UIViewAnimationCurve::EaseIn,
        [view, dim, fade, below] {
            if (fade) {
                UIView::setAlpha(view, 0.0);
            } else {
                UIView::setFrame(view, below);
            }
            if (dim) {
                UIView::setAlpha(dim, 0.0);
            }
        },
        finish);
}

void PresentationTransition::runPendingDismissals(UIViewController* controller) {
    if (!controller) {
        return;
    }
    // Each may find the way blocked again (a completion may have started a transition) and queue
    // itself anew, so take the list first.
    const QList<std::function<void()>> pending = std::exchange(controller->m_pendingDismissals, {});
    // Walks the local list only, so a dismissal that queues itself again, or deletes the
    // controller, does not disturb the loop.
    for (const auto& dismissal : pending) {
        dismissal();
    }
}
