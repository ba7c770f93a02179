#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class UINavigationController;
class UINavigationItem;
class UITabBarController;
class UITabBarItem;
class UIWindow;

enum class UIStatusBarStyle { Default, LightContent, DarkContent };
enum class UIModalPresentationStyle { FullScreen, OverFullScreen, Custom };
enum class UIModalTransitionStyle { CoverVertical, CrossDissolve };
enum class UIInterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 4,
    LandscapeRight = 8
};

// Process-wide hooks for app-wide behaviour that the phone platform would add by exchanging
// methods of every controller. Installed once at start-up; each runs for every controller.
class UIViewController;

struct UIViewControllerHooks {
    // Right after a controller's viewWillDisappear (isMovingFromParentViewController is valid).
    std::function<void(UIViewController* controller, bool animated)> viewWillDisappear;
    // Before a controller is presented; it may still change its presentation style.
    std::function<void(UIViewController* presenter, UIViewController* presented)> willPresent;
    // Before a navigation controller starts to push a controller.
    std::function<void(UINavigationController* navigationController, UIViewController* pushed)> willPush;
};

// A screen: owns its view (created on first use by loadView(), then viewDidLoad() once) and
// receives the appearance callbacks in the order and on the occasions of the phone platform.
//
// Ownership: containers (navigation, tab bar, window) and presenters own the controllers they
// show. A controller that leaves every container (popped, dismissed, replaced as root) is
// deleted on the next turn of the event loop unless it was placed again or re-parented by then,
// so callers keep QPointers, never plain pointers, to controllers they do not own.
class UIViewController : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void()>;

    explicit UIViewController(QObject* parent = nullptr);
    ~UIViewController() override;

    // The view, loaded on first use.
    QWidget* view();
    [[nodiscard]] bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded() { view(); }

    [[nodiscard]] QString title() const { return m_title; }
    // Also the navigation item's title and, while it has none, the tab bar item's.
    virtual void setTitle(const QString& title);
    UINavigationItem* navigationItem();
    UITabBarItem* tabBarItem();

    [[nodiscard]] bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // Status bar, stored; containers answer with the child they name below.
    [[nodiscard]] virtual UIStatusBarStyle preferredStatusBarStyle() const { return m_statusBarStyle; }
    void setPreferredStatusBarStyle(UIStatusBarStyle style) { m_statusBarStyle = style; }
    [[nodiscard]] virtual bool prefersStatusBarHidden() const { return m_statusBarHidden; }
    void setPrefersStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    [[nodiscard]] virtual UIViewController* childViewControllerForStatusBarStyle() const { return nullptr; }
    [[nodiscard]] virtual UIViewController* childViewControllerForStatusBarHidden() const { return nullptr; }
    // Orientation: portrait unless overridden.
    [[nodiscard]] virtual bool shouldAutorotate() const { return false; }
    [[nodiscard]] virtual int supportedInterfaceOrientations() const {
        return int(UIInterfaceOrientation::Portrait);
    }
    [[nodiscard]] virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const {
        return UIInterfaceOrientation::Portrait;
    }

    // Back swipe and bar of a navigation stack, per screen.
    [[nodiscard]] bool interactivePopDisabled() const { return m_interactivePopDisabled; }
    void setInteractivePopDisabled(bool disabled) { m_interactivePopDisabled = disabled; }
    [[nodiscard]] bool prefersNavigationBarHidden() const { return m_prefersNavigationBarHidden; }
    void setPrefersNavigationBarHidden(bool hidden) { m_prefersNavigationBarHidden = hidden; }
    // How far from the left edge a back swipe may start; 0: anywhere on the screen.
    [[nodiscard]] double interactivePopMaxAllowedInitialDistanceToLeftEdge() const {
        return m_popEdgeDistance;
    }
    void setInteractivePopMaxAllowedInitialDistanceToLeftEdge(double distance) {
        m_popEdgeDistance = distance;
    }

    // Family.
    [[nodiscard]] UIViewController* parentViewController() const { return m_parent; }
    [[nodiscard]] QList<UIViewController*> childViewControllers() const;
    void addChildViewController(UIViewController* child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(UIViewController* parent) { (void)parent; }
    [[nodiscard]] UINavigationController* navigationController() const;
    [[nodiscard]] UITabBarController* tabBarController() const;
    [[nodiscard]] UIWindow* window() const;

    // Modal presentation. A second presentation while one is showing (or coming or going) is
    // refused, as the platform does: logged, completion not run.
    virtual void presentViewController(UIViewController* controller, bool animated,
                                       Completion completion = {});
    // Dismisses what this controller presented (the whole chain above it), or else this
    // controller itself when it was presented. Asked while a presentation or dismissal on the way
    // is still running, it waits for that to finish, then dismisses and completes.
    virtual void dismissViewController(bool animated, Completion completion = {});
    [[nodiscard]] UIViewController* presentedViewController() const;
    [[nodiscard]] UIViewController* presentingViewController() const;
    [[nodiscard]] UIModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { m_presentationStyle = style; }
    [[nodiscard]] UIModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { m_transitionStyle = style; }
    // Black at this alpha over the presenter while this controller is presented in a
    // non-full-screen style; 0 leaves a clear overlay.
    [[nodiscard]] double presentationDimming() const { return m_presentationDimming; }
    void setPresentationDimming(double alpha) { m_presentationDimming = alpha; }
    [[nodiscard]] bool modalPresentationCapturesStatusBarAppearance() const { return m_capturesStatusBar; }
    void setModalPresentationCapturesStatusBarAppearance(bool captures) { m_capturesStatusBar = captures; }
    // A presented controller that asks for a choice: nothing but its own controls dismisses it
    // (Escape leaves it showing). A navigation controller is modal while its root screen is.
    [[nodiscard]] bool isModalInPresentation() const;
    void setModalInPresentation(bool modal) { m_modalInPresentation = modal; }

    // Valid inside the appearance callbacks.
    [[nodiscard]] bool isMovingToParentViewController() const { return m_movingToParent; }
    [[nodiscard]] bool isMovingFromParentViewController() const { return m_movingFromParent; }
    [[nodiscard]] bool isBeingPresented() const { return m_beingPresented; }
    [[nodiscard]] bool isBeingDismissed() const { return m_beingDismissed; }

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    [[nodiscard]] Appearance appearance() const { return m_appearance; }
    // Containers call these for their children; repeated calls in one state are ignored.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The children that appear and disappear with this controller.
    [[nodiscard]] virtual QList<UIViewController*> childViewControllersForAppearance() const;

    // Deletes the controller on the next turn unless something has taken it by then.
    static void releaseIfUnowned(UIViewController* controller);

    static void setHooks(UIViewControllerHooks hooks);
    [[nodiscard]] static const UIViewControllerHooks& hooks();

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Around every resize of the view (plain-geometry layout goes here).
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // Sets the view loadView() made.
    void setView(QWidget* view);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class UINavigationController;
    friend class UITabBarController;
    friend class UIWindow;
    friend class PresentationTransition;

    [[nodiscard]] UIViewController* presentationRoot() const;

    QPointer<QWidget> m_view;
    QString m_title;
    UINavigationItem* m_navigationItem = nullptr;
    UITabBarItem* m_tabBarItem = nullptr;
    QPointer<UIViewController> m_parent;
    QList<QPointer<UIViewController>> m_children;
    QPointer<UIViewController> m_presented;
    QPointer<UIViewController> m_presenting;
    QPointer<QWidget> m_dimmingView;
    // Dismissals asked while this controller's own presentation or dismissal ran.
    QList<std::function<void()>> m_pendingDismissals;
    UIStatusBarStyle m_statusBarStyle = UIStatusBarStyle::Default;
    UIModalPresentationStyle m_presentationStyle = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle m_transitionStyle = UIModalTransitionStyle::CoverVertical;
    Appearance m_appearance = Appearance::Disappeared;
    double m_presentationDimming = 0.0;
    double m_popEdgeDistance = 0.0;
    bool m_statusBarHidden = false;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_interactivePopDisabled = false;
    bool m_prefersNavigationBarHidden = false;
    bool m_modalInPresentation = false;
    bool m_capturesStatusBar = false;
    bool m_movingToParent = false;
    bool m_movingFromParent = false;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    bool m_presentationBusy = false;
    bool m_isWindowRoot = false;
    bool m_appearanceAnimated = false;
};
