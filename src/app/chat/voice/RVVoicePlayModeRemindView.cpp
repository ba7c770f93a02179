#include "RVVoicePlayModeRemindView.h"

#include "Clock.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {

constexpr int kHeight = 45;
constexpr double kFade = 0.35;

} // namespace

RVVoicePlayModeRemindView::RVVoicePlayModeRemindView(const QString& imageText, const QString& titleText,
                                                     QWidget* parent)
    : QWidget(parent), m_imageText(imageText), m_titleText(titleText),
      m_statauView(new UIImageView(ImageAssets::image(imageText), this)),
      m_titleLabel(new QLabel(titleText, this)),
      m_closeView(new UIImageView(ImageAssets::image(QStringLiteral("icon_nav_close_normal")), this)) {
    setProperty(kTagProperty, kTag);
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(15));
    setLabelColor(m_titleLabel, UIColorXXKit::textBlackColor());
    m_statauView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_closeView->setAttribute(Qt::WA_TransparentForMouseEvents);
    UIAccessibility::setRole(this, QAccessible::Button, [this] { dismiss(); });
    setAccessibleName(titleText);
}

RVVoicePlayModeRemindView* RVVoicePlayModeRemindView::shownIn(const QWidget* superView) {
    for (QObject* child : superView->children()) {
        auto* toast = qobject_cast<RVVoicePlayModeRemindView*>(child);
        if (toast && !toast->m_dismissing) {
            return toast;
        }
    }
    return nullptr;
}

void RVVoicePlayModeRemindView::showWithSuperView(QWidget* superView, double duration) {
    for (QObject* child : superView->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child);
            widget && widget != this && widget->property(kTagProperty).toInt() == kTag) {
            widget->hide();
            widget->deleteLater();
            widget->setProperty(kTagProperty, 0);
            if (auto* toast = qobject_cast<RVVoicePlayModeRemindView*>(widget)) {
                toast->m_dismissing = true;
            }
        }
    }
    setParent(superView);
    setGeometry(0, 0, superView->width(), kHeight);
    UIView::applyAlpha(this, 0);
    UIView::addSubview(superView, this);
    UIView::animate(kFade, [this] { UIView::setAlpha(this, 1); });
    QPointer<RVVoicePlayModeRemindView> self(this);
    Clock::schedule(
        duration,
        [self] {
            if (self) {
                self->dismiss();
            }
        },
        this);
}

void RVVoicePlayModeRemindView::dismiss() {
    if (m_dismissing) {
        return;
    }
    m_dismissing = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<RVVoicePlayModeRemindView> self(this);
    UIView::animate(
        kFade, [this] { UIView::setAlpha(this, 0); },
        [self](bool) {
            if (self) {
                self->hide();
                self->deleteLater();
            }
        });
}

void RVVoicePlayModeRemindView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int middle = height() / 2;
    m_statauView->setGeometry(16, middle - 9, 18, 18);
    m_closeView->setGeometry(width() - 15 - 15, middle - 7, 15, 15);
    const int titleLeft = m_statauView->geometry().right() + 1 + 12;
    m_titleLabel->setGeometry(titleLeft, 0, std::max(0, m_closeView->x() - titleLeft - 8), height());
}

void RVVoicePlayModeRemindView::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint())) {
        dismiss();
    }
}

void RVVoicePlayModeRemindView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::white);
}
