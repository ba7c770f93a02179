#pragma once

#include <QColor>
#include <QRect>
#include <QVariant>

#include <functional>

class QWidget;

enum class UIViewAnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// View-level class operations: animation blocks, animatable setters, snapshots and subview
// helpers. A view is any QWidget. Inside an animation block the setters below record the change
// and the engine moves the widget to it over the duration; outside a block they apply at once.
class UIView {
public:
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, const Animations& animations, Completion completion = {});
    static void animate(double duration, double delay, UIViewAnimationCurve curve,
                        const Animations& animations, Completion completion = {});
    // A spring: damping ratio 1 settles without overshoot, lower ratios oscillate; the initial
    // velocity is in whole distances per second.
    static void animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                                  const Animations& animations, Completion completion = {});
    // Keyframes: inside the block, addKeyframe() places each part on the relative time line.
    static void animateKeyframes(double duration, double delay, const Animations& animations,
                                 Completion completion = {});
    static void addKeyframe(double relativeStartTime, double relativeDuration, const Animations& animations);
    static void performWithoutAnimation(const Animations& animations);
    [[nodiscard]] static bool isAnimating();

    // Animatable properties.
    static void setFrame(QWidget* view, const QRect& frame);
    static void setAlpha(QWidget* view, double alpha);
    [[nodiscard]] static double alpha(const QWidget* view);
    // Any Qt property of any object (numbers, colours, rects, points interpolate).
    static void setAnimatedProperty(QObject* object, const char* name, const QVariant& value);
    // Stops every running animation of the view's frame and alpha where it stands.
    static void removeAllAnimations(QWidget* view);

    // Applies an alpha at once, without recording (used by the engine).
    static void applyAlpha(QWidget* view, double alpha);

    // A new widget showing a picture of the view as it is now (QWidget::grab()).
    static QWidget* snapshotView(QWidget* view, QWidget* parent = nullptr);
    // Adds child on top of parent's subviews and shows it.
    static void addSubview(QWidget* parent, QWidget* child);
    static void setBackgroundColor(QWidget* view, const QColor& color);

    // Asks for a layout of a controller's view (viewWillLayoutSubviews, viewDidLayoutSubviews) on
    // the next turn of the event loop; several asks before then give one layout.
    static void setNeedsLayout(QWidget* view);
    // Runs the asked-for layout of the view now, if there is one.
    static void layoutIfNeeded(QWidget* view);
};
