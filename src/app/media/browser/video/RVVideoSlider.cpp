/*
 * Wraps a horizontal QSlider so that a playback position, handled outside as a fraction, is held
 * inside as a whole number of steps. User input travels from the QSlider's signals to the delegate
 * as begin, changed and end calls. setValue works in the other direction and leaves the delegate
 * uninformed.
 */
#include "RVVideoSlider.h"

#include <QSlider>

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
        // QSlider emits valueChanged from within its own setValue, so without this flag a position
        // set by the program would come back to the delegate as if the user had dragged there.
        if (!m_settingValue && m_delegate) {
            m_delegate->sliderValueDidChanged(double(value) / kSteps);
        }
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (m_delegate) {
            m_delegate->sliderValueDidEnd();
        }
    });
}

void RVVideoSlider::resizeEvent(QResizeEvent*) {
    m_slider->setGeometry(rect());
}

void RVVideoSlider::setValue(double value) {
    m_value = value;
    m_settingValue = true;
    // The cast drops the fraction of a step, and QSlider itself clamps the outcome to 0..kSteps.
    m_slider->setValue(int(value * kSteps));
    m_settingValue = false;
}

void RVVideoSlider::setSliderEnabel(bool enabled) {
    m_enabled = enabled;
    m_slider->setEnabled(enabled);
}
