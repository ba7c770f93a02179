#include "WQBubbleButton.h"

#include "Dispatch.h"
#include "ImageAssets.h"
#include "ImageSequenceView.h"
#include "ImageUtilities.h"
#include "NavigationButtons.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIPanGestureRecognizer.h"
#include "WQBubbleAnimationView.h"

#include <QLabel>
#include <QLineF>

namespace {

QList<QImage> burstFrames(bool blue) {
    static const char* const kRed[] = {"bomb0", "bomb1", "bomb2", "bomb3", "bomb4"};
    static const char* const kBlue[] = {"bomb0_blue", "bomb1_blue", "bomb2_blue", "bomb3_blue", "bomb4_blue"};
    QList<QImage> frames;
    for (const char* name : blue ? kBlue : kRed) {
        frames << ImageAssets::image(QLatin1String(name));
    }
    return frames;
}

const QColor kSystemBlue(0x00, 0x7A, 0xFF);

} // namespace

WQBubbleButton::WQBubbleButton(QPointF locationCenter, double redPointHight, qint32 bagdeNumber,
                               Block willDismissCallBack, QWidget* parent)
    : QWidget(parent), m_pointHeight(redPointHight), m_bgView(new UIImageView(this)),
      m_bagdeNumLabel(new QLabel(m_bgView)), m_dismissCallBackBlock(std::move(willDismissCallBack)) {
    setGeometry(
        QRectF(locationCenter.x() - kSize / 2.0, locationCenter.y() - kSize / 2.0, kSize, kSize).toRect());
    const double h = m_pointHeight;
    m_bgView->setGeometry(QRectF((kSize - h) / 2, (kSize - h) / 2, h, h).toRect());
    m_bgView->setCornerRadius(h / 2);
    m_bgView->setImage(image_utilities::imageWithColor(UIColorXXKit::redPointColor()));
    m_bgView->setContentMode(UIViewContentMode::ScaleToFill);
    m_bagdeNumLabel->setAlignment(Qt::AlignCenter);
    m_bagdeNumLabel->setFont(UIFontCustomFont::systemFontOfSize(h >= 18 ? 12 : 10));
    setLabelColor(m_bagdeNumLabel, Qt::white);
    setBagdeNumber(bagdeNumber);
    addGestureRecognizer(
        this, new UIPanGestureRecognizer([this](UIGestureRecognizer* pan) { gestureAction(pan); }));
    // The screen reader's press does what a drag far enough does: it clears the conversation.
    UIAccessibility::setRole(this, QAccessible::Button, [this] {
        if (m_dismissCallBackBlock) {
            m_dismissCallBackBlock(this);
        }
    });
}

ImageSequenceView* WQBubbleButton::bombImageView() const {
    return static_cast<ImageSequenceView*>(m_bombImageView.data());
}

QWidget* WQBubbleButton::dotView() const {
    return m_bgView;
}

WQBubbleButton::~WQBubbleButton() {
    delete m_bubbleAnimationView.data();
    delete m_bombImageView.data();
}

void WQBubbleButton::setBagdeNumber(qint32 number) {
    m_bagdeNumber = number;
    if (number < 1) {
        hide();
        setAccessibleName({});
        return;
    }
    show();
    const double h = m_pointHeight;
    const bool wide = (h >= 18 && number > 9) || (h < 18 && number > 99);
    const double width = wide ? 27 : h;
    // Always about the button's own centre: taken from the dot's last (rounded) frame, a row
    // rebound between one- and two-digit counts crept half a point right each time.
    const QPointF centre(kSize / 2.0, kSize / 2.0);
    m_bgView->setGeometry(QRectF(centre.x() - width / 2, centre.y() - h / 2, width, h).toRect());
    m_bagdeNumLabel->setGeometry(m_bgView->rect());
    if (number > 99) {
        m_bagdeNumLabel->setText(QStringLiteral("99+"));
        m_bagdeNumLabel->setFont(UIFontCustomFont::systemFontOfSize(10));
    } else {
        m_bagdeNumLabel->setText(QString::number(number));
        m_bagdeNumLabel->setFont(UIFontCustomFont::systemFontOfSize(h >= 18 ? 12 : 10));
    }
    setAccessibleName(QStringLiteral("%1条未读").arg(m_bagdeNumLabel->text()));
}

void WQBubbleButton::switchBubbleBlueColor(bool blue) {
    m_isBlue = blue;
    m_bgView->setImage(image_utilities::imageWithColor(blue ? UIColorXXKit::textLightGrayColor()
                                                            : UIColorXXKit::redPointColor()));
    bubbleAnimationView()->setBorderColor(blue ? kSystemBlue : UIColorXXKit::redPointColor());
}

WQBubbleAnimationView* WQBubbleButton::bubbleAnimationView() {
    if (!m_bubbleAnimationView) {
        m_bubbleAnimationView = new WQBubbleAnimationView();
        m_bubbleAnimationView->hide();
    }
    return m_bubbleAnimationView;
}

void WQBubbleButton::gestureAction(UIGestureRecognizer* recognizer) {
    QWidget* mainWindow = window();
    const QPointF location = recognizer->locationInView(mainWindow);
    switch (recognizer->state()) {
    case UIGestureRecognizer::State::Began:
        dragBegan(location);
        break;
    case UIGestureRecognizer::State::Changed:
        bubbleAnimationView()->setCurrentMovingPoint(location);
        break;
    case UIGestureRecognizer::State::Ended:
        dragEnded(location);
        break;
    case UIGestureRecognizer::State::Cancelled:
        dragCancelled();
        break;
    default:
        break;
    }
}

void WQBubbleButton::dragBegan(QPointF location) {
    if (m_moveBeginBlock) {
        m_moveBeginBlock();
    }
    hide();
    QWidget* mainWindow = window() == this ? parentWidget() : window();
    WQBubbleAnimationView* drawing = bubbleAnimationView();
    if (mainWindow) {
        drawing->setParent(mainWindow);
        drawing->setGeometry(mainWindow->rect());
        drawing->show();
        drawing->raise();
    }
    const QPointF centre = mainWindow ? QPointF(mapTo(mainWindow, QPoint(kSize / 2, kSize / 2))) : QPointF();
    if (!m_bombImageView && mainWindow) {
        auto* burst = new ImageSequenceView(mainWindow);
        burst->setAnimationImages(burstFrames(m_isBlue));
        burst->setAnimationDuration(kBurstSeconds);
        burst->setAttribute(Qt::WA_TransparentForMouseEvents);
        burst->setGeometry(QRectF(centre.x() - 17, centre.y() - 17, 34, 34).toRect());
        burst->show();
        m_bombImageView = burst;
    }
    m_touchesStartPotin = location;
    drawing->setOringinCenter(centre);
    drawing->setRadius(float(m_pointHeight / 2));
    if (m_isBlue) {
        drawing->setBorderColor(kSystemBlue);
    }
    drawing->setBadgeNumber(m_bagdeNumber);
    drawing->clearViewState();
}

void WQBubbleButton::dragEnded(QPointF location) {
    show();
    const double distance = QLineF(m_touchesStartPotin, location).length();
    if (distance > 8 * bubbleAnimationView()->radius()) {
        if (m_dismissCallBackBlock) {
            if (ImageSequenceView* view = bombImageView()) {
                view->setGeometry(QRectF(location.x() - 17, location.y() - 17, 34, 34).toRect());
                view->raise();
                view->startAnimating();
                QPointer<ImageSequenceView> burst = view;
                // Played once: the view shows nothing once its frames have run.
                dispatch::mainAfter(kBurstSeconds, [burst] {
                    if (burst) {
                        burst->stopAnimating();
                    }
                });
            }
            m_dismissCallBackBlock(this);
        }
        removeAnimationView();
        return;
    }
    removeAnimationView();
    if (m_moveCancelBlock) {
        m_moveCancelBlock(this);
    }
}

void WQBubbleButton::dragCancelled() {
    if (m_moveCancelBlock) {
        m_moveCancelBlock(this);
    }
    show();
    removeAnimationView();
}

void WQBubbleButton::removeAnimationView() {
    if (m_bubbleAnimationView) {
        m_bubbleAnimationView->hide();
    }
}
