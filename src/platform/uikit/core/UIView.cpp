/*
 * Turns property changes made inside an animation block into tweens of one run and hands that run
 * to the shared ViewAnimator; outside a block the same setters write at once. Both ways pass
 * through record(), which reads the static Recording for the current run, keyframe window and
 * disabled flag. Blocks run synchronously and put the earlier state back, so they can nest. Layout
 * requests are separate: a mark on the view lets several asks share one posted event.
 */
#include "UIView.h"

#include "SpringCurve.h"
#include "ViewAnimator.h"
#include "ViewLayoutRequest.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace {

constexpr const char* kAlphaProperty = "_uikitAlpha";

// The run being recorded by the innermost animation block, and the keyframe window in it.
struct Recording {
    // Null outside every block, which makes record() write directly. Borrowed: runBlock() holds
    // the shared pointer while the block runs.
    ViewAnimator::Run* run = nullptr;
    double keyframeStart = 0.0;
    double keyframeDuration = 1.0;
    bool disabled = false;
};
Recording& recording() {
    static Recording current;
    return current;
}

ViewAnimator::Curve curveFor(UIViewAnimationCurve curve) {
    switch (curve) {
    case UIViewAnimationCurve::Linear:
        return [](double t) { return t; };
    case UIViewAnimationCurve::EaseIn:
        return [](double t) { return t * t; };
    case UIViewAnimationCurve::EaseOut:
        return [](double t) { return 1.0 - (1.0 - t) * (1.0 - t); };
    case UIViewAnimationCurve::EaseInOut:
        break;
    }
    // Two parabolas that meet at t = 0.5: t = 0.25 gives 0.125, and t = 0.75 gives 1 - 0.25 / 2 =
    // 0.875.
    return [](double t) { return t < 0.5 ? 2.0 * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 2.0) / 2.0; };
}

void runBlock(double duration, double delay, ViewAnimator::Curve curve, const UIView::Animations& animations,
              UIView::Completion completion) {
    auto run = std::make_shared<ViewAnimator::Run>();
    run->duration = std::max(0.0, duration);
    run->delay = std::max(0.0, delay);
    run->curve = std::move(curve);
    run->completion = std::move(completion);
    // A block started inside another gets its own run and timing; the copy lets the outer block go
    // on recording into its own run afterwards.
    Recording saved = recording();
    recording() = Recording{run.get(), 0.0, 1.0, false};
    if (animations) {
        animations();
    }
    recording() = saved;
    ViewAnimator::shared().start(run);
}

void record(QObject* target, const QByteArray& property, const QVariant& value) {
    Recording& rec = recording();
    if (!rec.run || rec.disabled) {
        // Running tweens of the property go first, or they would write over the new value.
        ViewAnimator::shared().removeTweens(target, property);
        ViewAnimator::applyValue(target, property, value);
        return;
    }
    ViewAnimator::addView(*rec.run, target);
    ViewAnimator::Tween tween;
    tween.target = target;
    tween.property = property;
    tween.to = value;
    tween.relativeStart = rec.keyframeStart;
    tween.relativeDuration = rec.keyframeDuration;
    // A later keyframe of the same property starts where the earlier one ends.
    for (auto it = rec.run->tweens.rbegin(); it != rec.run->tweens.rend(); ++it) {
        // The newest recorded tween wins, whatever its start time: with alpha recorded to 0.2 and
        // then to 0.8 in one run, the second tween goes from 0.2 to 0.8.
        if (it->target == target && it->property == property) {
            tween.from = it->to;
            break;
        }
    }
    if (!tween.from.isValid()) {
        // First change of this property in the run: older tweens give it up, and the new one
        // starts from the value the object has now.
        ViewAnimator::shared().removeTweens(target, property);
        tween.from = ViewAnimator::currentValue(target, property);
    }
    rec.run->tweens.push_back(std::move(tween));
}

class SnapshotView : public QLabel {
public:
    SnapshotView(const QPixmap& pixmap, QWidget* parent) : QLabel(parent) {
        setPixmap(pixmap);
        // The picture stretches with the label, so animating the snapshot's frame scales its
        // content.
        setScaledContents(true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace

void UIView::animate(double duration, const Animations& animations, Completion completion) {
    animate(duration, 0.0, UIViewAnimationCurve::EaseInOut, animations, std::move(completion));
}

void UIView::animate(double duration, double delay, UIViewAnimationCurve curve, const Animations& animations,
                     Completion completion) {
    runBlock(duration, delay, curveFor(curve), animations, std::move(completion));
}

void UIView::animateWithSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                               const Animations& animations, Completion completion) {
    // The spring needs the duration as well, because its velocity is per second while a curve is a
    // function of relative time.
    runBlock(duration, delay, SpringCurve(dampingRatio, initialVelocity, duration), animations,
             std::move(completion));
}

void UIView::animateKeyframes(double duration, double delay, const Animations& animations,
                              Completion completion) {
    runBlock(duration, delay, curveFor(UIViewAnimationCurve::Linear), animations, std::move(completion));
}

// The window holds for each setter called in the block. A keyframe inside a keyframe replaces the
// window and is not scaled into it.
void UIView::addKeyframe(double relativeStartTime, double relativeDuration, const Animations& animations) {
    Recording& rec = recording();
    const double savedStart = rec.keyframeStart;
    const double savedDuration = rec.keyframeDuration;
    rec.keyframeStart = std::clamp(relativeStartTime, 0.0, 1.0);
    // Cut off at the end of the run: a start of 0.75 with a duration of 0.5 leaves 0.25.
    rec.keyframeDuration = std::clamp(relativeDuration, 0.0, 1.0 - rec.keyframeStart);
    if (animations) {
        animations();
    }
    rec.keyframeStart = savedStart;
    rec.keyframeDuration = savedDuration;
}

void UIView::performWithoutAnimation(const Animations& animations) {
    Recording& rec = recording();
    const bool saved = rec.disabled;
    // The run stays in place, so the enclosing block resumes recording afterwards. An animation
    // block started in here still animates, since runBlock() sets up a Recording with disabled
    // false.
    rec.disabled = true;
    if (animations) {
        animations();
    }
    rec.disabled = saved;
}

bool UIView::isAnimating() {
    return recording().run && !recording().disabled;
}

void UIView::setFrame(QWidget* view, const QRect& frame) {
    record(view, "geometry", frame);
}

void UIView::setAlpha(QWidget* view, double alpha) {
    record(view, "alpha", std::clamp(alpha, 0.0, 1.0));
}

// A view whose alpha was never applied counts as opaque. During an animation this is the last
// applied value, not the target.
double UIView::alpha(const QWidget* view) {
    const QVariant value = view->property(kAlphaProperty);
    return value.isValid() ? value.toDouble() : 1.0;
}

void UIView::setAnimatedProperty(QObject* object, const char* name, const QVariant& value) {
    record(object, name, value);
}

void UIView::removeAllAnimations(QWidget* view) {
    // Tweens of other properties, made through setAnimatedProperty(), keep running.
    ViewAnimator::shared().removeTweens(view, "geometry");
    ViewAnimator::shared().removeTweens(view, "alpha");
}

void UIView::applyAlpha(QWidget* view, double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    view->setProperty(kAlphaProperty, alpha);
    // An opaque view needs no effect; dropping it keeps painting cheap.
    if (alpha >= 1.0) {
        if (qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) {
            view->setGraphicsEffect(nullptr);
        }
        return;
    }
    // A widget holds one graphics effect at a time and owns it, so an existing opacity effect is
    // reused from step to step of an animation.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

QWidget* UIView::snapshotView(QWidget* view, QWidget* parent) {
    auto* snapshot = new SnapshotView(view->grab(), parent);
    // The geometry is in the coordinates of the view's own parent, so the snapshot covers the view
    // only in a parent with the same origin.
    snapshot->setGeometry(view->geometry());
    return snapshot;
}

void UIView::addSubview(QWidget* parent, QWidget* child) {
    if (child->parentWidget() != parent) {
        // setParent() hides the widget, which is one reason for the show() below.
        child->setParent(parent);
    }
    child->raise();
    child->show();
}

void UIView::setNeedsLayout(QWidget* view) {
    if (ViewLayoutRequest::isMarked(view)) {
        return;
    }
    // The mark makes further asks return early and tells the controller's event filter that this
    // request is not just one from a QLayout.
    ViewLayoutRequest::mark(view, true);
    QCoreApplication::postEvent(view, new QEvent(QEvent::LayoutRequest));
}

void UIView::layoutIfNeeded(QWidget* view) {
    if (ViewLayoutRequest::isMarked(view)) {
        // Delivers only this view's layout requests; other posted events stay queued.
        QCoreApplication::sendPostedEvents(view, QEvent::LayoutRequest);
    }
}

void UIView::setBackgroundColor(QWidget* view, const QColor& color) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    // A child widget paints its Window colour only with auto-fill on; a fully transparent colour
    // turns it off.
    view->setAutoFillBackground(color.alpha() > 0);
}
