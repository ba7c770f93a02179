/*
 * Keeps a stack of screens and moves from one top screen to the next. The push, pop and set calls
 * and the back swipe each work out the wanted stack and pass it to transition(), which swaps
 * m_stack at once, records the old state in m_transition and starts an animator through m_context.
 * When the context reports its end, finishTransition() either settles the new stack or puts the
 * old one back. While m_context is set the stack calls are queued in m_pending, layoutContent()
 * leaves the screens to the animator, and runPending() takes up the queue afterwards.
 */
#include "UINavigationController.h"

#include "Clock.h"
#include "Log.h"
#include "NavigationSlideAnimator.h"
#include "TextInputDragScroller.h"
#include "TransitionContext.h"
#include "UIFocusHandOff.h"
#include "UINavigationBar.h"
#include "UINavigationControllerDelegate.h"
#include "UINavigationItem.h"
#include "UIPanGestureRecognizer.h"
#include "UIPercentDrivenInteractiveTransition.h"
#include "UIScrollView.h"
#include "UIView.h"

#include <QEvent>
#include <QLineF>
#include <QWidget>

#include <optional>

namespace {

// The stack's view: the screens' area and the bar above it.
class NavigationView : public QWidget {
public:
    explicit NavigationView(std::function<void()> layout) : m_layout(std::move(layout)) {
        setObjectName(QStringLiteral("navigationView"));
        UIView::setBackgroundColor(this, Qt::white);
    }

protected:
    // Resizes go straight to the controller's layoutContent(), since the bar and the content area
    // are placed by hand and no Qt layout manages them.
    void resizeEvent(QResizeEvent*) override { m_layout(); }

private:
    std::function<void()> m_layout;
};

// Skips screens destroyed while they were listed, whose QPointer now reads null, and keeps the
// order of the rest: A, a dead entry, C gives A, C. The result holds raw pointers, so use it
// before anything can delete a screen.
QList<UIViewController*> alive(const QList<QPointer<UIViewController>>& list) {
    QList<UIViewController*> result;
    for (const auto& controller : list) {
        if (controller) {
            result.append(controller);
        }
    }
    return result;
}

} // namespace

// What one stack change needs to finish or to be undone. It is filled before m_stack changes, and
// the screens are held by QPointer because one may be destroyed while the animation runs.
struct UINavigationController::Transition {
    QList<QPointer<UIViewController>> oldStack;
    QList<QPointer<UIViewController>> removed;
    QPointer<UIViewController> from;
    QPointer<UIViewController> to;
    UINavigationControllerOperation operation = UINavigationControllerOperation::None;
    bool animated = false;
    // Whether the stack itself was on screen, or coming on, at the start; only then are the two
    // screens told that they appear and disappear.
    bool appearing = false;
    // The bar's state before the new top's preference is applied, so that a cancelled pop can
    // bring it back.
    bool oldBarHidden = false;
};

// A virtual call in a constructor runs this class's own version, so a subclass's
// setViewControllers() does not see the root. No view is loaded yet, so the change finishes
// without animation.
UINavigationController::UINavigationController(UIViewController* root, QObject* parent)
    : UIViewController(parent) {
    if (root) {
        setViewControllers({root}, false);
    }
}

// A transition may still be running, and its completion callback captures this, so the context has
// to be told before the controller goes.
UINavigationController::~UINavigationController() {
    if (m_context) {
        m_context->orphan(m_context);
    }
}

// The order matters: the bar is created after the content so that it stacks above it, and
// setView() comes before the gesture, which attaches itself to view(). Screens pushed before
// loading get their place and their bar here.
void UINavigationController::loadView() {
    auto* view = new NavigationView([this] { layoutContent(); });
    m_contentView = new QWidget(view);
    m_contentView->setObjectName(QStringLiteral("navigationContent"));
    m_bar = new UINavigationBar(view);
    setView(view);
    interactivePopGestureRecognizer();
    layoutContent();
    showBarFor(topViewController());
}

UINavigationBar* UINavigationController::navigationBar() {
    // Called for its side effect: loading the view is what creates m_bar.
    view();
    return m_bar;
}

void UINavigationController::viewDidLayoutSubviews() {
    layoutContent();
}

// The area below the bar, in the coordinates of the stack's view. With a view of 375 by 800 and a
// bar 64 high it is (0, 64, 375, 736), or the whole view when the bar is hidden. A view shorter
// than the bar gives height 0 instead of a negative one, and before loading the result is empty.
QRect UINavigationController::contentFrame() const {
    const int top = m_barHidden ? 0 : UINavigationBar::barHeight();
    const QWidget* container = m_contentView ? m_contentView->parentWidget() : nullptr;
    if (!container) {
        return {};
    }
    return QRect(0, top, container->width(), std::max(0, container->height() - top));
}

void UINavigationController::layoutContent() {
    if (!m_contentView) {
        return;
    }
    QWidget* container = m_contentView->parentWidget();
    m_bar->setGeometry(0, 0, container->width(), UINavigationBar::barHeight());
    m_bar->setVisible(!m_barHidden);
    m_bar->raise();
    m_contentView->setGeometry(contentFrame());
    if (m_context) {
        return; // the animator places the views until the transition ends
    }
    UIViewController* top = topViewController();
    for (UIViewController* controller : alive(m_stack)) {
        // Calling view() would load the view of a covered screen, so a covered screen not loaded
        // yet is passed over. The top one is loaded here if need be.
        if (!controller->isViewLoaded() && controller != top) {
            continue;
        }
        QWidget* view = controller->view();
        if (controller == top) {
            // setParent() hides a widget even when it was visible, so show() has to come after it.
            if (view->parentWidget() != m_contentView) {
                view->setParent(m_contentView);
            }
            view->setGeometry(m_contentView->rect());
            view->show();
        } else {
            view->hide();
        }
    }
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (m_barHidden == hidden) {
        return;
    }
    // Set before anything is measured, because contentFrame() reads it. When the view is not
    // loaded the flag is all that changes, and loadView() lays out by it later.
    m_barHidden = hidden;
    if (!m_contentView) {
        return;
    }
    const QRect frame = contentFrame();
    const QRect shownBar(0, 0, m_contentView->parentWidget()->width(), UINavigationBar::barHeight());
    // The same rectangle moved up by its own height: a bar 64 high at y 0 waits at y -64, just
    // above the view.
    const QRect hiddenBar = shownBar.translated(0, -shownBar.height());
    UIViewController* top = topViewController();
    // Outside a transition the bar slides and the top screen follows; within one the
    // screens are the animator's, so the area changes at once.
    if (!animated || m_context || !top || !top->isViewLoaded() || !m_contentView->isVisible()) {
        m_bar->setGeometry(shownBar);
        m_bar->setVisible(!hidden);
        m_contentView->setGeometry(frame);
        // Covered screens are resized along with the top one, so they already fit when a pop
        // brings them back. During a transition none of them is touched.
        for (UIViewController* controller : alive(m_stack)) {
            if (controller->isViewLoaded() && !m_context) {
                controller->view()->resize(frame.size());
            }
        }
        return;
    }
    // The bar starts from the opposite of where it is going; one that was hidden has to be put
    // above the view before it is shown, or it would flash in its final place.
    m_bar->setGeometry(hidden ? shownBar : hiddenBar);
    m_bar->show();
    m_bar->raise();
    QWidget* content = m_contentView;
    QWidget* topView = top->view();
    QPointer<UINavigationBar> bar = m_bar;
    UIView::animate(
        kBarAnimationDuration, 0.0, UIViewAnimationCurve::EaseInOut,
        [&] {
            UIView::setFrame(m_bar, hidden ? hiddenBar : shownBar);
            UIView::setFrame(content, frame);
            UIView::setFrame(topView, QRect(QPoint(0, 0), frame.size()));
        },
        [this, bar, shownBar](bool) {
            // Reads m_barHidden afresh instead of the captured value, so a bar that was asked back
            // during the slide is not hidden at its end. Once hidden, it returns to its normal
            // place for the next time it is shown.
            if (bar && m_barHidden) {
                bar->hide();
                bar->setGeometry(shownBar);
            }
        });
}

// With the stack A, B the back button is offered for B and not for A. It reads m_stack, so the
// stack must already be the wanted one when this is called. The button goes through the virtual
// popViewController(), so a subclass's override sees the tap.
void UINavigationController::showBarFor(UIViewController* controller) {
    if (!m_bar) {
        return;
    }
    const bool showBack = controller && m_stack.size() > 1 && m_stack.first() != controller;
    m_bar->showItem(controller ? controller->navigationItem() : nullptr, showBack,
                    [this] { popViewController(true); });
}

void UINavigationController::applyBarPreference(UIViewController* controller) {
    if (controller) {
        setNavigationBarHidden(controller->prefersNavigationBarHidden(), false);
    }
}

QList<UIViewController*> UINavigationController::viewControllers() const {
    return alive(m_stack);
}

// Searches from the end and passes over destroyed screens, so if the top one has been deleted the
// nearest living one below it counts as the top.
UIViewController* UINavigationController::topViewController() const {
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it) {
        if (*it) {
            return *it;
        }
    }
    return nullptr;
}

UIViewController* UINavigationController::visibleViewController() const {
    UIViewController* top = topViewController();
    if (presentedViewController()) {
        return presentedViewController();
    }
    return top;
}

// One such screen anywhere in the stack is enough, so the tab bar stays hidden while further
// screens are pushed over it.
bool UINavigationController::hidesBottomBar() const {
    const auto controllers = alive(m_stack);
    return std::any_of(controllers.begin(), controllers.end(),
                       [](UIViewController* c) { return c->hidesBottomBarWhenPushed(); });
}

UIStatusBarStyle UINavigationController::preferredStatusBarStyle() const {
    UIViewController* top = topViewController();
    return top ? top->preferredStatusBarStyle() : UIViewController::preferredStatusBarStyle();
}

QList<UIViewController*> UINavigationController::childViewControllersForAppearance() const {
    if (m_transition) {
        // Mid-transition both ends follow the container.
        QList<UIViewController*> ends;
        if (m_transition->from) {
            ends.append(m_transition->from);
        }
        // When the top stays the same, from and to are one screen, which must be listed once only.
        if (m_transition->to && m_transition->to != m_transition->from) {
            ends.append(m_transition->to);
        }
        return ends;
    }
    UIViewController* top = topViewController();
    return top ? QList<UIViewController*>{top} : QList<UIViewController*>{};
}

void UINavigationController::pushViewController(UIViewController* controller, bool animated) {
    if (!controller) {
        return;
    }
    if (m_context) {
        // The queued call runs the whole method again, so its checks are made against the stack of
        // that moment. A screen destroyed while waiting is dropped without a push.
        QPointer<UIViewController> guard(controller);
        m_pending.append([this, guard, animated] {
            if (guard) {
                pushViewController(guard, animated);
            }
        });
        return;
    }
    if (m_stack.contains(controller)) {
        logWarning(
            QStringLiteral("Pushing the same view controller instance more than once is not supported"));
        return;
    }
    // A screen shown elsewhere (another stack, a tab, a presentation, the window) stays there.
    if (controller->parentViewController() || controller->presentingViewController() ||
        controller->m_isWindowRoot) {
        logWarning(QStringLiteral("Pushing a view controller that is shown elsewhere is not supported"));
        return;
    }
    // Comes after the checks, so the hook hears only of pushes that go ahead, and hears of them
    // before the stack changes.
    if (hooks().willPush) {
        hooks().willPush(this, controller);
    }
    QList<UIViewController*> stack = viewControllers();
    stack.append(controller);
    transition(stack, UINavigationControllerOperation::Push, animated, false);
}

UIViewController* UINavigationController::popViewController(bool animated) {
    if (m_context) {
        // Which screen will be on top when the queue is reached is not known yet, so a waiting pop
        // has nothing to return.
        m_pending.append([this, animated] { popViewController(animated); });
        return nullptr;
    }
    QList<UIViewController*> stack = viewControllers();
    if (stack.size() < 2) {
        return nullptr;
    }
    UIViewController* popped = stack.takeLast();
    transition(stack, UINavigationControllerOperation::Pop, animated, false);
    return popped;
}

QList<UIViewController*> UINavigationController::popToRootViewController(bool animated) {
    const QList<UIViewController*> stack = viewControllers();
    return stack.isEmpty() ? QList<UIViewController*>{} : popToViewController(stack.first(), animated);
}

// With A, B, C, D and B as the target, the index is 1: C, D are returned, lowest first, and A, B
// stay. A controller that is not in the stack, or is already its top, changes nothing.
QList<UIViewController*> UINavigationController::popToViewController(UIViewController* controller,
                                                                     bool animated) {
    if (m_context) {
        QPointer<UIViewController> guard(controller);
        m_pending.append([this, guard, animated] {
            if (guard) {
                popToViewController(guard, animated);
            }
        });
        return {};
    }
    QList<UIViewController*> stack = viewControllers();
    const qsizetype index = stack.indexOf(controller);
    if (index < 0 || index == stack.size() - 1) {
        return {};
    }
    const QList<UIViewController*> popped = stack.mid(index + 1);
    stack = stack.mid(0, index + 1);
    transition(stack, UINavigationControllerOperation::Pop, animated, false);
    return popped;
}

void UINavigationController::setViewControllers(const QList<UIViewController*>& controllers, bool animated) {
    if (m_context) {
        // Screens destroyed while the call waits fall out of the list, and the rest are still set.
        QList<QPointer<UIViewController>> guarded;
        for (UIViewController* c : controllers) {
            guarded.append(c);
        }
        m_pending.append([this, guarded, animated] { setViewControllers(alive(guarded), animated); });
        return;
    }
    QList<UIViewController*> unique;
    for (UIViewController* c : controllers) {
        if (!c || unique.contains(c)) {
            continue;
        }
        // A screen whose parent is this stack passes, so the present screens can be kept or put in
        // another order. Those owned or shown by others are skipped and the rest go on.
        if ((c->parentViewController() && c->parentViewController() != this) ||
            c->presentingViewController() || c->m_isWindowRoot) {
            logWarning(QStringLiteral("A view controller shown elsewhere is left out of the stack"));
            continue;
        }
        unique.append(c);
    }
    UIViewController* oldTop = topViewController();
    UINavigationControllerOperation operation = UINavigationControllerOperation::None;
    if (!unique.isEmpty() && oldTop && unique.last() != oldTop) {
        // The direction follows the new top. From A, B, C, setting A, B is a pop because B was
        // already there; setting A, D is a push; setting B, C keeps C on top, so the operation
        // stays None and nothing is animated.
        operation = m_stack.contains(unique.last()) ? UINavigationControllerOperation::Pop
                                                    : UINavigationControllerOperation::Push;
    }
    transition(unique, operation, animated && operation != UINavigationControllerOperation::None, false);
}

// The one path by which the stack changes. m_stack holds the new screens before any animation
// starts, so topViewController() names the new top while the old one is still sliding away.
void UINavigationController::transition(const QList<UIViewController*>& stack,
                                        UINavigationControllerOperation operation, bool animated,
                                        bool interactive) {
    if (operation == UINavigationControllerOperation::Push && !stack.isEmpty() &&
        stack.last() != topViewController() && isViewLoaded()) {
        // Has to run before m_stack changes, while topViewController() is still the old top. If
        // that screen is not in the new stack it is being replaced rather than covered, and the
        // hand-off is told so as well.
        UIFocusHandOff::screenWillCover(stack.last(), view());
        if (UIViewController* replaced = topViewController(); replaced && !stack.contains(replaced)) {
            UIFocusHandOff::screenTakesPlaceOf(stack.last(), replaced);
        }
    }
    auto t = std::make_unique<Transition>();
    t->oldStack = m_stack;
    t->from = topViewController();
    t->to = stack.isEmpty() ? nullptr : stack.last();
    t->operation = operation;
    // Animation needs two different screens; the first screen set into an empty stack appears at
    // once.
    t->animated = animated && t->from && t->to && t->from != t->to;
    t->appearing = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    t->oldBarHidden = m_barHidden;
    for (UIViewController* c : alive(m_stack)) {
        if (!stack.contains(c)) {
            t->removed.append(c);
        }
    }
    for (UIViewController* c : stack) {
        // Tests against the old m_stack, so this loop must stay ahead of the clear() below.
        // Screens that were already children are not added again.
        if (!m_stack.contains(c)) {
            addChildViewController(c);
        }
    }
    m_stack.clear();
    for (UIViewController* c : stack) {
        m_stack.append(c);
    }
    m_transition = std::move(t);
    // Refers into m_transition, which finishTransition() takes over and destroys, so each branch
    // below that finishes at once returns without touching tr again.
    Transition& tr = *m_transition;

    const bool newBottomBarHidden = hidesBottomBar();
    // Hiding the tab bar is announced at the start, but showing it waits for a completed
    // finishTransition(). A back swipe that is given up therefore never brings the tab bar in.
    if (newBottomBarHidden && !m_bottomBarHidden) {
        m_bottomBarHidden = true;
        emit bottomBarHiddenChanged(true);
    }

    // The top does not change, or the stack is now empty: nothing slides, and only the screens
    // that left have to be cleaned up.
    if (!tr.to || tr.from == tr.to) {
        finishTransition(true);
        return;
    }
    if (!isViewLoaded()) {
        // Nothing on screen yet: the new top shows when the view loads, with the bar it prefers.
        applyBarPreference(tr.to);
        finishTransition(true);
        return;
    }
    // Loads the screen first, so that what it sets up while loading is there when its bar
    // preference and its navigation item are read.
    tr.to->view();
    if (operation == UINavigationControllerOperation::Pop && m_bar) {
        // The bar is about to show the screen below: a back button going away with the focus
        // would hand it to whatever Qt finds next, perhaps behind a presented screen.
        UIFocusHandOff::releaseFocusFrom(m_bar);
    }
    // Done while m_context is still null, so the content area and the loaded screens take their
    // new size before the frames for the animation are measured.
    applyBarPreference(tr.to);
    showBarFor(tr.to);
    if (m_delegate) {
        m_delegate->willShowViewController(this, tr.to, tr.animated);
    }
    // A pop reveals a screen that was already in the stack, so it is not moving to a parent. Both
    // flags are set ahead of the appearance calls, for the screens to read in them, and
    // finishTransition() clears them.
    tr.to->m_movingToParent = !tr.oldStack.contains(tr.to);
    if (tr.from) {
        tr.from->m_movingFromParent = tr.removed.contains(tr.from);
    }
    if (tr.appearing) {
        if (tr.from) {
            tr.from->beginAppearanceTransition(false, tr.animated);
        }
        tr.to->beginAppearanceTransition(true, tr.animated);
    }

    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    if (tr.animated && m_delegate) {
        animator = m_delegate->animationControllerForOperation(this, operation, tr.from, tr.to);
    }
    // The standard slide steps in when there is no delegate or it offers no animator, so an
    // animated change has an animator from here on.
    if (tr.animated && !animator) {
        animator = std::make_shared<NavigationSlideAnimator>(operation);
    }
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction;
    // A back swipe brings its own interaction, made in handlePopGesture(). For other changes the
    // delegate may supply one to go with the animator.
    if (interactive) {
        interaction = m_popInteraction;
    } else if (animator && m_delegate) {
        interaction = m_delegate->interactionControllerForAnimationController(this, animator);
    }
    // From this assignment the stack counts as transitioning, and further push, pop and set calls
    // are queued until finishTransition() is called back.
    m_context = std::make_shared<TransitionContext>(m_contentView, tr.from, tr.to, animator, tr.animated,
                                                    interaction != nullptr,
                                                    [this](bool completed) { finishTransition(completed); });
    const QRect frame = m_contentView->rect();
    if (tr.from) {
        m_context->setFrames(tr.from, frame, frame);
    }
    m_context->setFrames(tr.to, frame, frame);
    QWidget* toView = tr.to->view();
    if (toView->parentWidget() != m_contentView) {
        toView->setParent(m_contentView);
    }
    // finishTransition() moves m_context away, so this copy keeps the context alive until the
    // calls on it below have returned.
    auto context = m_context;
    if (!tr.animated) {
        toView->setGeometry(frame);
        toView->show();
        context->completeTransition(true);
        return;
    }
    if (interaction) {
        interaction->startInteractiveTransition(context.get());
    } else {
        animator->animateTransition(context.get());
    }
}

void UINavigationController::finishTransition(bool completed) {
    if (!m_transition) {
        return;
    }
    // Both members are emptied first. A second call then returns at the top, layoutContent()
    // places the screens again, and code called from here on finds no transition running.
    std::unique_ptr<Transition> tr = std::move(m_transition);
    auto context = std::move(m_context);
    if (!completed) {
        // A cancelled (interactive) pop: the stack and the screens go back as they were.
        m_stack = tr->oldStack;
        setNavigationBarHidden(tr->oldBarHidden, false);
        showBarFor(tr->from);
        if (tr->appearing) {
            // At the start the screens were told the opposite, so the turn is reversed for both
            // and then ended for both.
            tr->to->beginAppearanceTransition(false, tr->animated);
            tr->from->beginAppearanceTransition(true, tr->animated);
            tr->to->endAppearanceTransition();
            tr->from->endAppearanceTransition();
        }
    } else {
        // Focus is let go while the views are still showing, since Qt passes the focus on by
        // itself when a focused widget is hidden. Screens that leave and screens that are only
        // covered are handled apart.
        for (UIViewController* c : alive(tr->oldStack)) {
            if (c == tr->to || !c->isViewLoaded()) {
                continue;
            }
            if (tr->removed.contains(c)) {
                UIFocusHandOff::releaseFocusFrom(c->view());
            } else {
                UIFocusHandOff::releaseFocusFromCovered(c->view());
            }
        }
        for (const auto& c : tr->removed) {
            if (c && c->isViewLoaded() && c != tr->to) {
                c->view()->hide();
            }
        }
        if (tr->appearing) {
            if (tr->from && tr->from != tr->to) {
                tr->from->endAppearanceTransition();
            }
            if (tr->to) {
                tr->to->endAppearanceTransition();
            }
        }
        for (const auto& c : tr->removed) {
            // Checked again because the appearance calls above can run code that sets a new stack
            // with this screen in it; such a screen must keep its parent.
            if (c && !m_stack.contains(c)) {
                c->removeFromParentViewController();
                UIViewController::releaseIfUnowned(c);
            }
        }
        if (!hidesBottomBar() && m_bottomBarHidden) {
            m_bottomBarHidden = false;
            emit bottomBarHiddenChanged(false);
        }
    }
    if (tr->from) {
        tr->from->m_movingFromParent = false;
    }
    if (tr->to) {
        tr->to->m_movingToParent = false;
    }
    // With m_context gone, layoutContent() gives the top screen the whole content area and hides
    // the covered ones. After a cancelled pop the bar was already restored above.
    if (isViewLoaded()) {
        if (completed) {
            showBarFor(topViewController());
        }
        layoutContent();
    }
    // The changes that finished early, without a new top or a loaded view, never made a context.
    if (context && context->animationController()) {
        context->animationController()->animationEnded(completed);
    }
    // Only a completed change to another top is reported, the delegate first and then the signal.
    // After a cancelled pop the delegate has had willShowViewController() with no call to match
    // it.
    if (completed && tr->to && tr->to != tr->from && isViewLoaded()) {
        if (m_delegate) {
            m_delegate->didShowViewController(this, tr->to, tr->animated);
        }
        emit didShowViewController(tr->to);
    }
    if (completed) {
        for (const auto& c : tr->removed) {
            UIFocusHandOff::screenDidLeave(c);
        }
        if (tr->operation == UINavigationControllerOperation::Push && isViewLoaded()) {
            UIFocusHandOff::screenDidArrive(tr->to, view());
        }
    }
    // Comes last, since a queued call may start the next transition and needs this one fully put
    // away.
    runPending();
}

// An animated call sets m_context and so stops the loop; its own finishTransition() takes up the
// rest. With an animated push and a pop waiting, the push runs now and the pop after its slide.
// Each entry is taken out before it runs, so a nested pass cannot run it twice.
void UINavigationController::runPending() {
    while (!m_pending.isEmpty() && !m_context) {
        auto next = m_pending.takeFirst();
        next();
    }
}

namespace {

// The back swipe asks the navigation controller whether it may begin. A press held still on a
// field before it moves is the field's, to select its text, whichever way it then goes: the swipe
// starts only from a press that moves at once.
class PopGestureRecognizer : public UIPanGestureRecognizer {
public:
    PopGestureRecognizer(std::function<bool()> mayBegin, Action action)
        : UIPanGestureRecognizer(std::move(action)), m_mayBegin(std::move(mayBegin)) {
        setObjectName(QStringLiteral("interactivePopGestureRecognizer"));
    }
    bool shouldBegin() override { return !heldOnAField() && m_mayBegin(); }

protected:
    void touchesBegan() override {
        // Only the first finger starts the clock; one that joins later leaves the press time and
        // place alone.
        if (touches().size() == 1) {
            m_pressedAt = Clock::nowSeconds();
            m_pressPoint = centroid();
            m_stillFor.reset();
        }
        UIPanGestureRecognizer::touchesBegan();
    }
    // The time is fixed once, at the first move that gets kDragDistance away from the press.
    // Smaller jitters count as holding still, and later moves do not change it.
    void touchesMoved() override {
        // Before the pan asks whether it may begin, which it does from this move.
        if (!m_stillFor &&
            QLineF(m_pressPoint, centroid()).length() >= TextInputDragScroller::kDragDistance) {
            m_stillFor = Clock::nowSeconds() - m_pressedAt;
        }
        UIPanGestureRecognizer::touchesMoved();
    }

private:
    // Both must hold: the press rested for kHoldSeconds and there is a text input under it. Until
    // the finger has travelled far enough the time counts as 0, so the press is not yet taken as
    // held.
    [[nodiscard]] bool heldOnAField() const {
        return m_stillFor.value_or(0.0) >= TextInputDragScroller::kHoldSeconds &&
               TextInputDragScroller::textInputAt(touchedView()) != nullptr;
    }

    std::function<bool()> m_mayBegin;
    double m_pressedAt = 0;
    QPointF m_pressPoint;
    // Seconds between the press and its first real move; empty until that move comes.
    std::optional<double> m_stillFor;
};

// Past this share of the width, or this rightward speed, a released back swipe completes.
constexpr double kFinishProgress = 0.5;
constexpr double kFinishVelocity = 500.0;

} // namespace

UIPanGestureRecognizer* UINavigationController::interactivePopGestureRecognizer() {
    if (!m_popGesture) {
        // Assigned before view() is called: if that call loads the view, loadView() comes back
        // into this method and must find the recognizer instead of making a second one.
        m_popGesture = new PopGestureRecognizer([this] { return popGestureShouldBegin(); },
                                                [this](UIGestureRecognizer*) { handlePopGesture(); });
        addGestureRecognizer(view(), m_popGesture);
    }
    return m_popGesture;
}

bool UINavigationController::popGestureShouldBegin() const {
    UIViewController* top = topViewController();
    if (m_stack.size() < 2 || m_context || !top || top->interactivePopDisabled()) {
        return false;
    }
    const QPointF translation = m_popGesture->translationInView();
    // The drag must go right, and at least as far right as up or down: 30 across and 10 down may
    // begin, 10 across and 20 down may not.
    if (translation.x() <= 0.0 || std::abs(translation.y()) > translation.x()) {
        return false;
    }
    // A horizontal list that can still scroll back keeps the drag.
    for (QWidget* w = m_popGesture->touchedView(); w && w != m_view; w = w->parentWidget()) {
        auto* scroll = qobject_cast<UIScrollView*>(w);
        if (scroll && scroll->contentSize().width() > scroll->width() && scroll->contentOffset().x() > 0.0) {
            return false;
        }
    }
    const double maxDistance = top->interactivePopMaxAllowedInitialDistanceToLeftEdge();
    // Works back to where the finger went down: now at x 60 after moving 25, it started at 35,
    // which a limit of 40 allows and a limit of 30 refuses. A limit of 0 or less allows a start
    // anywhere.
    const double startX = m_popGesture->locationInView().x() - translation.x();
    return maxDistance <= 0.0 || startX <= maxDistance;
}

void UINavigationController::handlePopGesture() {
    const double width = std::max(1, m_contentView ? m_contentView->width() : 1);
    // The share of the width covered so far: 150 of 375 gives 0.4, and a drag back past the start
    // stays at 0. The width is at least 1, so the division holds even for an empty content area.
    const double progress = std::clamp(m_popGesture->translationInView().x() / width, 0.0, 1.0);
    switch (m_popGesture->state()) {
    case UIGestureRecognizer::State::Began: {
        // Must exist before transition() runs, which picks it up as the interaction. The swipe
        // calls transition() directly, so an override of popViewController() is not run for it.
        m_popInteraction = std::make_shared<UIPercentDrivenInteractiveTransition>();
        QList<UIViewController*> stack = viewControllers();
        stack.removeLast();
        transition(stack, UINavigationControllerOperation::Pop, true, true);
        // The finger has already moved by the time the pan begins, so the screens catch up with it
        // at once.
        m_popInteraction->updateInteractiveTransition(progress);
        break;
    }
    case UIGestureRecognizer::State::Changed:
        if (m_popInteraction) {
            m_popInteraction->updateInteractiveTransition(progress);
        }
        break;
    case UIGestureRecognizer::State::Ended:
    case UIGestureRecognizer::State::Cancelled: {
        if (!m_popInteraction) {
            break;
        }
        // Taken out of the member first, so whatever runs as the pop ends finds no swipe in
        // progress.
        auto interaction = std::move(m_popInteraction);
        // On a width of 400, a release at 240 (0.6) finishes, and so does one at 80 (0.2) with a
        // speed of 600; at 80 with a speed of 300 the pop is cancelled. Exactly half is not enough
        // without the speed, and a cancelled gesture never finishes the pop, however far it got.
        const bool finish =
            m_popGesture->state() == UIGestureRecognizer::State::Ended &&
            (progress > kFinishProgress || m_popGesture->velocityInView().x() > kFinishVelocity);
        if (finish) {
            interaction->finishInteractiveTransition();
        } else {
            interaction->cancelInteractiveTransition();
        }
        break;
    }
    default:
        break;
    }
}
