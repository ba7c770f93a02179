#include "RVVoiceRecordStateView.h"

#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIActivityIndicatorView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"

#include <QLabel>

namespace {

const QString kHintText = QStringLiteral("长按说话/点击录音");
const QString kPreparingText = QStringLiteral("准备中...");
const QString kCancelText = QStringLiteral("松开取消发送");
const QString kLevelImage = QStringLiteral("icon_chat_recorder_volume%1");

QLabel* greyLabel(const QString& text, double fontSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(UIFontCustomFont::systemFontOfSize(fontSize));
    setLabelColor(label, QColor(Qt::gray));
    return label;
}

// The time is read with what it measures.
void showDuration(QLabel* label, const QString& time) {
    label->setText(time);
    label->setAccessibleName(QStringLiteral("录音时长 %1").arg(time));
}

} // namespace

RVVoiceRecordStateView::RVVoiceRecordStateView(QWidget* parent)
    : QWidget(parent), m_stateLabel(greyLabel(kHintText, 16, this)),
      m_levelView(new UIImageView(ImageAssets::image(kLevelImage.arg(1)), this)),
      m_durationLabel(greyLabel(QStringLiteral("0:00"), 14, this)),
      m_indicatorView(new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, this)),
      m_levelImageName(kLevelImage.arg(1)) {
    m_levelView->hide();
    m_durationLabel->hide();
    m_indicatorView->setHidesWhenStopped(true);
    m_indicatorView->hide();
    showDuration(m_durationLabel, QStringLiteral("0:00"));
}

int RVVoiceRecordStateView::levelDigit(double level) {
    if (level > 0.1 && level <= 0.2) {
        return 2;
    }
    if (level > 0.2 && level <= 0.3) {
        return 3;
    }
    if (level > 0.3 && level <= 0.4) {
        return 4;
    }
    // The band above 0.4 up to 0.5 shows the next picture up: the meter never stalls there.
    if (level > 0.4 && level <= 0.8) {
        return 5;
    }
    if (level > 0.8 && level <= 1.0) {
        return 6;
    }
    return 1;
}

void RVVoiceRecordStateView::removeCancelLabel() {
    if (m_cancelLabel) {
        delete m_cancelLabel;
    }
}

void RVVoiceRecordStateView::updateVoiceRecorderViewStatus(unsigned status) {
    m_viewStatus = status;
    switch (status) {
    case kHint:
        m_stateLabelShift = 0;
        m_stateLabel->setText(kHintText);
        m_stateLabel->show();
        m_levelView->hide();
        m_durationLabel->hide();
        m_indicatorView->stopAnimating();
        removeCancelLabel();
        break;
    case kPreparing:
        m_stateLabelShift = 15;
        m_stateLabel->setText(kPreparingText);
        m_stateLabel->show();
        m_indicatorView->show();
        m_indicatorView->startAnimating();
        removeCancelLabel();
        break;
    case kRecording:
        if (m_cancelLabel) {
            removeCancelLabel();
            break;
        }
        m_indicatorView->stopAnimating();
        m_stateLabel->hide();
        m_levelView->show();
        m_durationLabel->show();
        showDuration(m_durationLabel, QStringLiteral("0:00"));
        break;
    case kReleaseToCancel:
        if (!m_cancelLabel) {
            m_cancelLabel = greyLabel(kCancelText, 16, this);
            UIView::setBackgroundColor(m_cancelLabel, UIColorXXKit::chatBackgroundColor());
            m_cancelLabel->setAutoFillBackground(true);
        }
        m_cancelLabel->setGeometry(rect());
        m_cancelLabel->show();
        m_cancelLabel->raise();
        break;
    default:
        break;
    }
    layoutLine();
}

void RVVoiceRecordStateView::updateVoiceRecorderViewDuration(int seconds) {
    if (m_viewStatus != kRecording && m_viewStatus != kReleaseToCancel) {
        return;
    }
    showDuration(m_durationLabel,
                 QStringLiteral("%1:%2%3").arg(seconds / 60).arg((seconds % 60) / 10).arg(seconds % 10));
}

void RVVoiceRecordStateView::updateVoiceRecorderViewPeakPowerForChannel(double level) {
    if (m_viewStatus != kRecording && m_viewStatus != kReleaseToCancel) {
        return;
    }
    const QString name = kLevelImage.arg(levelDigit(level));
    if (name != m_levelImageName) {
        m_levelImageName = name;
        m_levelView->setImage(ImageAssets::image(name));
    }
}

void RVVoiceRecordStateView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLine();
}

void RVVoiceRecordStateView::layoutLine() {
    const QPoint centre = rect().center() + QPoint(1, 1);
    m_stateLabel->setGeometry(centre.x() - 100 + m_stateLabelShift, centre.y() - 10, 200, 20);
    m_levelView->setGeometry(centre.x() - 65, centre.y() - 7, 131, 14);
    m_durationLabel->setGeometry(centre.x() - 25, centre.y() - 6, 50, 13);
    m_indicatorView->setGeometry(centre.x() - 30 - 7, centre.y() - 7, 15, 15);
    if (m_cancelLabel) {
        m_cancelLabel->setGeometry(rect());
    }
}
