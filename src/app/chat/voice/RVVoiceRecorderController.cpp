#include "RVVoiceRecorderController.h"

#include "AppState.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVScreenRegistry.h"
#include "RVVoiceRecorderView.h"
#include "UIAccessibility.h"
#include "UIImageView.h"
#include "UIPanGestureRecognizer.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"

#include <QPointer>

RVVoiceRecorderController::RVVoiceRecorderController(QObject* parent) : UIViewController(parent) {
    setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
}

RVVoiceRecorderController::~RVVoiceRecorderController() {
    AppState::shared().setIdleTimerDisabled(this, false);
}

void RVVoiceRecorderController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVVoiceRecorderController"),
        [](const QString&) { return new RVVoiceRecorderController(); }, false);
}

int RVVoiceRecorderController::panelHeight() const {
    return DeviceProfile::current().hasBottomInset() ? 274 : 240;
}

void RVVoiceRecorderController::viewDidLoad() {
    createUI();
}

void RVVoiceRecorderController::createUI() {
    m_backGroudView = new QWidget(view());
    m_voiceRecordView = new RVVoiceRecorderView(view());
    // A tap above the panel must reach the sheet's background, which cancels and closes.
    m_voiceRecordView->setHudTakesTouches(false);
    addGestureRecognizer(m_backGroudView, new UITapGestureRecognizer(
                                              [this](UIGestureRecognizer*) { didHideVoiceRecorderView(); }));
    auto* pan = new UIPanGestureRecognizer([this](UIGestureRecognizer* recognizer) {
        if (recognizer->state() == UIGestureRecognizer::State::Began) {
            didHideVoiceRecorderView();
        }
    });
    addGestureRecognizer(m_backGroudView, pan);
    UIAccessibility::setRole(m_backGroudView, QAccessible::Button, [this] { didHideVoiceRecorderView(); });
    m_backGroudView->setAccessibleName(QStringLiteral("关闭"));

    QPointer<RVVoiceRecorderController> weak(this);
    m_voiceRecordView->preparebeginRecordBlock = [weak] {
        if (weak && weak->preparebeginRecordBlock) {
            weak->preparebeginRecordBlock();
        }
    };
    m_voiceRecordView->beginRecordBlock = [weak] {
        if (weak) {
            AppState::shared().setIdleTimerDisabled(weak.data(), true);
        }
        if (weak && weak->beginRecordBlock) {
            weak->beginRecordBlock();
        }
    };
    m_voiceRecordView->finishRecordBlock = [weak](const QString& path, int duration) {
        if (!weak) {
            return;
        }
        AppState::shared().setIdleTimerDisabled(weak.data(), false);
        if (weak->finishRecordBlock) {
            weak->finishRecordBlock(path, duration);
        }
    };
    m_voiceRecordView->cancelRecordBlock = [weak] {
        if (!weak) {
            return;
        }
        AppState::shared().setIdleTimerDisabled(weak.data(), false);
        if (weak->cancelRecordBlock) {
            weak->cancelRecordBlock();
        }
    };
    m_voiceRecordView->failRecordBlock = [weak] {
        if (!weak) {
            return;
        }
        AppState::shared().setIdleTimerDisabled(weak.data(), false);
        if (weak->failRecordBlock) {
            weak->failRecordBlock();
        }
    };

    if (m_recorderVCType == 1) {
        QColor shade(Qt::black);
        shade.setAlphaF(0.5);
        UIView::setBackgroundColor(m_backGroudView, shade);
        m_lineView = new UIImageView(ImageAssets::image(QStringLiteral("连接竖线")), view());
        m_titleView = new UIImageView(ImageAssets::image(QStringLiteral("语音祝福2")), view());
        m_closeView = new UIImageView(ImageAssets::image(QStringLiteral("关闭叉")), view());
        for (QWidget* picture : {static_cast<QWidget*>(m_lineView), static_cast<QWidget*>(m_titleView),
                                 static_cast<QWidget*>(m_closeView)}) {
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
}

void RVVoiceRecorderController::viewDidLayoutSubviews() {
    const QRect bounds = view()->rect();
    const int height = panelHeight();
    m_voiceRecordView->setGeometry(0, bounds.height() - height, bounds.width(), height);
    m_backGroudView->setGeometry(0, 0, bounds.width(), bounds.height() - height);
    if (m_lineView) {
        const int panelTop = bounds.height() - height;
        m_lineView->setGeometry(52, panelTop - 21, 7, 21);
        m_titleView->setGeometry(52 + 3 - 17, panelTop - 21 - 35, 35, 35);
        m_closeView->setGeometry(bounds.width() - 23 - 19, panelTop - 8 - 19, 19, 19);
    }
}

void RVVoiceRecorderController::didHideVoiceRecorderView() {
    m_voiceRecordView->cancelRecordVoice();
    dismissViewController(true);
}
