/*
 * Presents a QSlider with whole-number steps as a position from 0 to 1 and reports user input as
 * begin, change and end. Drags of the handle come from Qt's own signals, while an event filter
 * catches clicks beside it and produces the same sequence. A flag mutes the change report while
 * code sets the position, so playback updates are not mistaken for seeks.
 */
#include "RVVideoSlider.h"

#include <QMouseEvent>
#include <QSlider>

#include <algorithm>
#include <cmath>

RVVideoSlider::RVVideoSlider(QWidget* parent) : QWidget(parent), m_slider(new QSlider(Qt::Horizontal, this)) {
    m_slider->setRange(0, kSteps);
    m_slider->setTracking(true);
    m_slider->setAccessibleName(QStringLiteral("播放进度"));
    m_slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:2px;background:#808080;}"
                                           "QSlider::sub-page:horizontal{background:#FFFFFF;}"
                                           "QSlider::handle:horizontal{width:14px;height:14px;margin:-6px "
                                           "0;border-radius:7px;background:#07C160;}"));
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        if (m_delegate) {
            m_delegate->sliderValueDidBegin();
        }
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_settingValue && m_delegate) {
            m_delegate->sliderValueDidChanged(double(value) / kSteps);
        }
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (m_delegate) {
            m_delegate->sliderValueDidEnd();
        }
    });
    m_slider->installEventFilter(this);
}

double RVVideoSlider::valueAtX(int x) const {
    // The centre of the handle travels the width less one handle, starting half a handle in. With
    // a width of 180 the track is 166, so x 90 gives (90 - 7) / 166 = 0.5.
    const int track = m_slider->width() - kHandleWidth;
    if (track <= 0) {
        return 0;
    }
    return std::clamp(double(x - kHandleWidth / 2) / track, 0.0, 1.0);
}

// A click on the bar beside the handle is a seek to that point, reported as a whole drag (begin,
// the new value, end), so the page pauses and resumes as for a drag; Qt's own page step would
// move one step and report the change alone.
bool RVVideoSlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_slider || !m_slider->isEnabled()) {
        return QWidget::eventFilter(watched, event);
    }
    auto* mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                      ? static_cast<QMouseEvent*>(event)
                      : nullptr;
    if (!mouse || mouse->button() != Qt::LeftButton) {
        return QWidget::eventFilter(watched, event);
    }
    const int x = int(mouse->position().x());
    if (event->type() == QEvent::MouseButtonPress) {
        const double shown = double(m_slider->value()) / kSteps;
        const int handleCentre = kHandleWidth / 2 + int(shown * (m_slider->width() - kHandleWidth));
        // Within 7 pixels of the centre the press goes on to the QSlider, whose pressed and
        // released signals then report the drag.
        if (std::abs(x - handleCentre) <= kHandleWidth / 2) {
            return false; // on the handle: the slider's own drag
        }
        m_clickSeeking = true;
        if (m_delegate) {
            m_delegate->sliderValueDidBegin();
        }
        // QSlider emits valueChanged inside this call, so the begin above has to come first.
        // m_settingValue is false here, which lets the change reach the delegate.
        m_slider->setValue(int(std::lround(valueAtX(x) * kSteps)));
        return true;
    }
    // The QSlider never saw the press of a click seek, so its release is consumed here and the end
    // reported by hand.
    if (m_clickSeeking) {
        m_clickSeeking = false;
        if (m_delegate) {
            m_delegate->sliderValueDidEnd();
        }
        return true;
    }
    return false;
}

void RVVideoSlider::resizeEvent(QResizeEvent*) {
    m_slider->setGeometry(rect());
}

void RVVideoSlider::setValue(double value) {
    // Keeps the exact value given by code, while the QSlider takes the step below it: 0.12345
    // becomes step 123. User moves do not write this field.
    m_value = value;
    m_settingValue = true;
    m_slider->setValue(int(value * kSteps));
    m_settingValue = false;
}

void RVVideoSlider::setSliderEnabel(bool enabled) {
    m_enabled = enabled;
    m_slider->setEnabled(enabled);
}
