#pragma once

#include "UIViewController.h"
#include "UIViewControllerTransitioning.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class TransitionContext;
class UINavigationBar;
class UINavigationControllerDelegate;
class UIPanGestureRecognizer;
class UIPercentDrivenInteractiveTransition;

// A stack of screens with a bar on top. Push and pop, animated or not, through the standard
// slide or a delegate's animator; a rightward pan pops interactively. A call that arrives while
// a transition runs waits for it to end. Subclasses hook in by overriding the virtual
// operations (they must call the base).
class UINavigationController : public UIViewController {
    Q_OBJECT
public:
    explicit UINavigationController(UIViewController* root = nullptr, QObject* parent = nullptr);
    ~UINavigationController() override;

    virtual void pushViewController(UIViewController* controller, bool animated);
    // Returns the popped controller (null at the root or while a transition runs).
    virtual UIViewController* popViewController(bool animated);
    virtual QList<UIViewController*> popToRootViewController(bool animated);
    virtual QList<UIViewController*> popToViewController(UIViewController* controller, bool animated);
    virtual void setViewControllers(const QList<UIViewController*>& controllers, bool animated);

    [[nodiscard]] QList<UIViewController*> viewControllers() const;
    [[nodiscard]] UIViewController* topViewController() const;
    // The top controller, or what it presents.
    [[nodiscard]] UIViewController* visibleViewController() const;

    UINavigationBar* navigationBar();
    [[nodiscard]] bool isNavigationBarHidden() const { return m_barHidden; }
    // Animated: the bar slides out of or into view in kBarAnimationDuration.
    void setNavigationBarHidden(bool hidden, bool animated);
    static constexpr double kBarAnimationDuration = 0.2;

    void setDelegate(UINavigationControllerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] UINavigationControllerDelegate* delegate() const { return m_delegate; }

    // The back swipe (a pan anywhere on the stack's view, or within each screen's edge distance).
    UIPanGestureRecognizer* interactivePopGestureRecognizer();
    [[nodiscard]] bool isTransitioning() const { return m_context != nullptr; }
    // Where the screens' views live (below the bar while it shows).
    [[nodiscard]] QWidget* contentView() const { return m_contentView; }
    // Whether a screen of the stack asks to hide the tab bar.
    [[nodiscard]] bool hidesBottomBar() const;

    [[nodiscard]] QList<UIViewController*> childViewControllersForAppearance() const override;
    [[nodiscard]] UIViewController* childViewControllerForStatusBarStyle() const override {
        return topViewController();
    }
    [[nodiscard]] UIViewController* childViewControllerForStatusBarHidden() const override {
        return topViewController();
    }
    [[nodiscard]] UIStatusBarStyle preferredStatusBarStyle() const override;

signals:
    // The tab bar follows this.
    void bottomBarHiddenChanged(bool hidden);
    void didShowViewController(UIViewController* controller);

protected:
    void loadView() override;
    void viewDidLayoutSubviews() override;

private:
    void transition(const QList<UIViewController*>& stack, UINavigationControllerOperation operation,
                    bool animated, bool interactive);
    void finishTransition(bool completed);
    void runPending();
    void layoutContent();
    [[nodiscard]] QRect contentFrame() const;
    void showBarFor(UIViewController* controller);
    void applyBarPreference(UIViewController* controller);
    void handlePopGesture();
    [[nodiscard]] bool popGestureShouldBegin() const;

    struct Transition;
    QList<QPointer<UIViewController>> m_stack;
    std::unique_ptr<Transition> m_transition;
    std::shared_ptr<TransitionContext> m_context;
    QList<std::function<void()>> m_pending;
    UINavigationBar* m_bar = nullptr;
    QWidget* m_contentView = nullptr;
    UINavigationControllerDelegate* m_delegate = nullptr;
    UIPanGestureRecognizer* m_popGesture = nullptr;
    std::shared_ptr<UIPercentDrivenInteractiveTransition> m_popInteraction;
    bool m_barHidden = false;
    bool m_bottomBarHidden = false;
};
