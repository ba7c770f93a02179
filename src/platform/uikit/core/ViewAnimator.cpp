/*
 * Moves recorded property changes from their start to their end values, one frame at a time on the
 * Clock. start() files a run in m_runs and schedules a tick; each tick turns the time into a
 * fraction, apply() passes it through the curve and writes the tweens, and finish() removes the
 * run and calls its completion. A tick schedules the next one only while some run still moves, so
 * an idle or fully paused engine costs nothing. Captured runs wait paused until setFraction() or
 * resume() drives them.
 */
#include "ViewAnimator.h"

#include "Clock.h"
#include "UIView.h"

#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Interpolates any type Qt knows how to interpolate (numbers, rects, points, colours).
QVariant interpolate(const QVariant& from, const QVariant& to, double progress) {
    // Without a start value of the same type there is nothing to blend, so the value holds and
    // jumps to the end at progress 1.
    if (!from.isValid() || from.metaType() != to.metaType()) {
        return progress >= 1.0 ? to : from;
    }
    if (from.metaType().id() == QMetaType::Double) {
        return from.toDouble() + (to.toDouble() - from.toDouble()) * progress;
    }
    if (from.metaType().id() == QMetaType::QRect) {
        const QRect a = from.toRect();
        const QRect b = to.toRect();
        // Progress is not clamped for numbers and rects, so a spring can overshoot: from x 0 to
        // 100, progress 1.1 gives 110. Size is mixed apart from position, each rounded to whole
        // pixels.
        auto mix = [progress](int x, int y) { return int(std::lround(x + (y - x) * progress)); };
        return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()),
                     mix(a.height(), b.height()));
    }
    // The animation is never started; setting its current time is enough to make Qt compute the
    // value. Progress becomes a time from 0 to 1000 ms, so these types cannot overshoot and move
    // in steps of a thousandth.
    QVariantAnimation animation;
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(1000);
    animation.setCurrentTime(int(std::clamp(progress, 0.0, 1.0) * 1000.0));
    return animation.currentValue();
}

} // namespace

ViewAnimator& ViewAnimator::shared() {
    static ViewAnimator animator;
    return animator;
}

ViewAnimator::RunPtr ViewAnimator::start(RunPtr run) {
    // Must come before the run is stored: after a change of time base, the same check inside
    // scheduleTick() would otherwise clear the new run along with the old ones.
    dropStaleRuns();
    run->id = m_nextId++;
    run->startTime = Clock::nowSeconds();
    if (!run->curve) {
        run->curve = [](double t) { return t; };
    }
    // The run is also kept in m_runs, since resume() ignores runs it does not find there. No tick
    // is scheduled, because the run stands still until it is driven.
    if (m_capture) {
        run->paused = true;
        m_capture->push_back(run);
        m_runs.push_back(run);
        return run;
    }
    // Completes inside this call without ever entering m_runs. A zero duration with a delay takes
    // the normal path, and jumps to the end once the delay has passed.
    if (run->duration <= 0.0 && run->delay <= 0.0) {
        apply(*run, 1.0);
        if (run->completion && !viewsGone(*run)) {
            run->completion(true);
        }
        return run;
    }
    m_runs.push_back(run);
    scheduleTick();
    return run;
}

void ViewAnimator::removeTweens(QObject* target, const QByteArray& property) {
    for (const auto& run : m_runs) {
        // Only the tweens go. A run left with none still lasts its full time and calls its
        // completion.
        auto& tweens = run->tweens;
        tweens.erase(std::remove_if(tweens.begin(), tweens.end(),
                                    [&](const Tween& tween) {
                                        return tween.target == target && tween.property == property;
                                    }),
                     tweens.end());
    }
}

void ViewAnimator::setFraction(const RunPtr& run, double fraction) {
    run->fraction = std::clamp(fraction, 0.0, 1.0);
    apply(*run, run->fraction);
}

void ViewAnimator::pause(const RunPtr& run) {
    run->paused = true;
}

void ViewAnimator::resume(const RunPtr& run, bool forward) {
    // A run that has finished or was dropped with its time base is no longer listed and must not
    // be revived.
    if (std::find(m_runs.begin(), m_runs.end(), run) == m_runs.end()) {
        return;
    }
    run->paused = false;
    run->reversing = !forward;
    // Moving startTime back makes tick() compute the same fraction again. Resumed at 100 s with
    // fraction 0.4, duration 0.5 and delay 0.1, startTime is 99.7, and a tick at 100 s gets (100 -
    // 99.7 - 0.1) / 0.5 = 0.4.
    run->resumeTime = Clock::nowSeconds();
    run->reverseFrom = run->fraction;
    // Forward runs continue from where the hand left them.
    run->startTime = run->resumeTime - run->fraction * run->duration - run->delay;
    scheduleTick();
}

void ViewAnimator::apply(const Run& run, double fraction) {
    const double progress = run.curve ? run.curve(std::clamp(fraction, 0.0, 1.0)) : fraction;
    for (size_t i = 0; i < run.tweens.size(); ++i) {
        const Tween& tween = run.tweens[i];
        if (!tween.target) {
            continue;
        }
        const bool keyframe = tween.relativeStart > 0.0 || tween.relativeDuration < 1.0;
        if (!keyframe) {
            applyValue(tween.target, tween.property, interpolate(tween.from, tween.to, progress));
            continue;
        }
        // A later keyframe of the same property waits for its start; the first one holds
        // its start value until then.
        const bool hasEarlier =
            std::any_of(run.tweens.begin(), run.tweens.begin() + i, [&](const Tween& other) {
                return other.target == tween.target && other.property == tween.property;
            });
        if (progress < tween.relativeStart && hasEarlier) {
            continue;
        }
        // Rescales overall progress to the keyframe's own span: with start 0.5 and length 0.25,
        // progress 0.6 gives 0.4. A keyframe of zero length switches straight to its end value at
        // its start.
        const double local =
            tween.relativeDuration > 0.0
                ? std::clamp((progress - tween.relativeStart) / tween.relativeDuration, 0.0, 1.0)
                : (progress >= tween.relativeStart ? 1.0 : 0.0);
        applyValue(tween.target, tween.property, interpolate(tween.from, tween.to, local));
    }
}

void ViewAnimator::applyValue(QObject* target, const QByteArray& property, const QVariant& value) {
    if (auto* widget = qobject_cast<QWidget*>(target)) {
        if (property == "geometry") {
            widget->setGeometry(value.toRect());
            return;
        }
        if (property == "alpha") {
            UIView::applyAlpha(widget, value.toDouble());
            return;
        }
    }
    target->setProperty(property.constData(), value);
}

QVariant ViewAnimator::currentValue(QObject* target, const QByteArray& property) {
    if (auto* widget = qobject_cast<QWidget*>(target)) {
        if (property == "geometry") {
            return widget->geometry();
        }
        if (property == "alpha") {
            return UIView::alpha(widget);
        }
    }
    return target->property(property.constData());
}

void ViewAnimator::addView(Run& run, QObject* target) {
    if (target && std::find(run.views.begin(), run.views.end(), target) == run.views.end()) {
        run.views.emplace_back(target);
    }
}

bool ViewAnimator::viewsGone(const Run& run) {
    // A run that recorded no views counts as not gone, so its completion is still called.
    return !run.views.empty() && std::all_of(run.views.begin(), run.views.end(),
                                             [](const QPointer<QObject>& view) { return !view; });
}

void ViewAnimator::dropStaleRuns() {
    // A change of time base dropped the frame task, and runs never cross time bases.
    if (m_epoch != Clock::epoch()) {
        m_epoch = Clock::epoch();
        // The pending frame will not arrive, so a flag left set would keep scheduleTick() from
        // ever scheduling another.
        m_tickScheduled = false;
        m_runs.clear();
    }
}

void ViewAnimator::scheduleTick() {
    dropStaleRuns();
    if (m_tickScheduled) {
        return;
    }
    m_tickScheduled = true;
    Clock::schedule(kFrameSeconds, [this] {
        m_tickScheduled = false;
        tick();
    });
}

void ViewAnimator::tick() {
    const double now = Clock::nowSeconds();
    // Works on a copy, because finish() erases from m_runs and a completion may start new runs
    // while the loop is going.
    const auto runs = m_runs;
    bool anyRunning = false;
    for (const auto& run : runs) {
        if (run->paused) {
            continue;
        }
        if (run->reversing) {
            // Runs back at the normal speed from where it was left: from 0.6 with duration 0.5,
            // after 0.1 s the fraction is 0.6 - 0.2 = 0.4. The delay plays no part on the way
            // back.
            const double elapsed = run->duration > 0.0 ? (now - run->resumeTime) / run->duration : 1.0;
            run->fraction = std::max(0.0, run->reverseFrom - elapsed);
            apply(*run, run->fraction);
            if (run->fraction <= 0.0) {
                finish(run, true);
            } else {
                anyRunning = true;
            }
            continue;
        }
        const double elapsed = now - run->startTime - run->delay;
        if (elapsed < 0.0) {
            anyRunning = true;
            continue;
        }
        run->fraction = run->duration > 0.0 ? std::min(1.0, elapsed / run->duration) : 1.0;
        apply(*run, run->fraction);
        if (run->fraction >= 1.0) {
            finish(run, true);
        } else {
            anyRunning = true;
        }
    }
    if (anyRunning) {
        scheduleTick();
    }
}

void ViewAnimator::finish(const RunPtr& run, bool finished) {
    m_runs.erase(std::remove(m_runs.begin(), m_runs.end(), run), m_runs.end());
    // Taken out of the run before it is called, so it can fire only once and whatever it captured
    // is freed when this method returns.
    auto completion = std::move(run->completion);
    run->completion = nullptr;
    if (completion && !viewsGone(*run)) {
        completion(finished);
    }
}
