#include "WQMessageOfVoiceCell.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "RVChatCache.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "RVSafeTimer.h"
#include "UIAccessibility.h"
#include "UIActivityIndicatorView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "WQChatMessageCellDelegate.h"
#include "WQMessageOfTextCell.h"
#include "WQStretchableImageView.h"
#include "WQTableViewCellUtility.h"
#include "WidgetColors.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {

const QColor kRedPointColor(0xFB, 0x44, 0x45);
const QColor kTranslateTitleColor(0x8C, 0x8C, 0x8C);
const QColor kTranslateButtonColor(0xE1, 0xE1, 0xE1);
const QColor kFailColor(0xFA, 0x51, 0x51);
const QColor kRetryColor(0x18, 0xB4, 0xED);
const QColor kFinishColor(0xB2, 0xB2, 0xB2);
constexpr int kPanelMinWidth = 85;
constexpr int kPanelMaxWidthMargin = 121;
constexpr int kPanelRowHeight = 37;
constexpr int kTranscriptInset = 12;
constexpr int kTranscriptWidthMargin = 121 + 24;
constexpr int kStateIconSize = 12;

enum TranslateState : qint64 { None = 0, Converting = 1, Converted = 2, NoText = 3, RecogniserFailed = 4 };

int screenWidth() {
    return DeviceProfile::current().screenWidth;
}

} // namespace

WQMessageOfVoiceCell::WQMessageOfVoiceCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                           QWidget* parent)
    : WQBaseMessageCell(style, reuseIdentifier, parent) {
    m_playAudioView = new UIImageView(messageBackgroudView());
    m_playAudioView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_playAudioView->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_durationLabel = makeLabel(messageBackgroudView(), 14, UIColorXXKit::textBlackColor());
    m_durationLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    makeConstraints(m_playAudioView, [](ConstraintMaker& make) {
        make.width().equalTo(16.5);
        make.height().equalTo(24);
        make.centerY().equalToSuperview();
        make.right().equalToSuperview().offset(-12);
    });
    makeConstraints(m_durationLabel, [this](ConstraintMaker& make) {
        make.size().equalTo(QSize(80, 20));
        make.centerY().equalToSuperview();
        make.right().equalTo(m_playAudioView, ConstraintAttribute::Left).offset(-10);
    });
}

WQMessageOfVoiceCell::~WQMessageOfVoiceCell() = default;

WQMessageOfVoiceCell::VoiceLength WQMessageOfVoiceCell::lengthForDuration(double duration, int screenWidth) {
    const int seconds = int(duration); // toward zero
    if (seconds < 2) {
        return {1, 65};
    }
    const int shown = std::min(seconds, 60);
    return {shown, 65 + (shown - 1) * double(screenWidth - 177) / 59};
}

void WQMessageOfVoiceCell::configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                                  qint64 chatType, bool isEditing) {
    WQBaseMessageCell::configChateMessageCell(message, msgIndexPath, chatType, isEditing);
    if (!message) {
        return;
    }
    const bool mine = isMyMessage();
    if (mine) {
        m_durationLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        removeRedPoint();
        removeTranslateBtn();
        m_stillImage = QStringLiteral("icon_message_audio_right_animation_1");
        m_animationImages = {QStringLiteral("icon_message_audio_right_animation_1"),
                             QStringLiteral("icon_message_audio_right_animation_3"),
                             QStringLiteral("icon_message_audio_right_animation_2")};
    } else {
        m_durationLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (message->isRead) {
            if (m_redPointView) {
                m_redPointView->hide();
            }
            removeTranslateBtn();
        } else {
            redPointView()->show();
        }
        m_stillImage = QStringLiteral("icon_message_audio_left_animation_1");
        m_animationImages = {QStringLiteral("icon_message_audio_left_animation_1"),
                             QStringLiteral("icon_message_audio_left_animation_3"),
                             QStringLiteral("icon_message_audio_left_animation_2")};
    }
    if (!m_speakerTimer) {
        m_playAudioView->setImage(ImageAssets::image(m_stillImage));
    }

    const VoiceLength length = lengthForDuration(message->duration, screenWidth());
    double width = length.width;
    m_durationLabel->setText(QStringLiteral("%1''").arg(length.shownSeconds));
    const QString path = message->filepath();
    const bool fileMissing = path.isEmpty() || !RVFileManagerHelper::existsItemAtPath(path);
    if (message->audioStatus == 1) {
        // The placeholder of a voice still being recorded.
        m_playAudioView->hide();
        m_durationLabel->hide();
        msgSendStateView()->hide();
        p_startRecordingAnimation();
    } else if (fileMissing && !message->fileurl.isEmpty()) {
        // Still downloading.
        m_playAudioView->show();
        m_durationLabel->hide();
        m_durationLabel->setText(QString());
        msgSendStateView()->hide();
        p_startRecordingAnimation();
        width = kDownloadingWidth;
    } else {
        m_playAudioView->show();
        m_durationLabel->show();
        msgSendStateView()->setVisible(mine && message->status == RVMessageStatus::Sent &&
                                       !activityIndicatorView()->isAnimating());
        p_stopRecordingAnimation();
    }

    const qint64 translateState = message->voiceTranslateStatus;
    if (translateState == None) {
        removeTranslatePanel();
    } else {
        removeTranslateBtn();
        removeTranslatePanel();
        buildTranslatePanel(translateState);
    }
    layoutVoice(width, translateState);
    setBubbleAccessibleName(QStringLiteral("语音 %1秒").arg(length.shownSeconds));
}

void WQMessageOfVoiceCell::layoutVoice(double width, qint64 translateState) {
    m_bubbleWidth = width;
    const bool mine = isMyMessage();
    const int top = bubbleTopInset(chatType(), mine);
    remakeConstraints(
        messageBackgroudView(), [this, mine, top, width, translateState](ConstraintMaker& make) {
            make.top().equalToSuperview().offset(top);
            make.width().equalTo(width);
            if (translateState != None) {
                make.height().equalTo(40);
            } else {
                make.bottom().equalToSuperview().offset(-kBubbleBottomMargin);
            }
            if (mine) {
                make.right().equalTo(avatorView(), ConstraintAttribute::Left).offset(-kBubbleAvatarGap);
            } else {
                make.left().equalTo(avatorView(), ConstraintAttribute::Right).offset(kBubbleAvatarGap);
            }
        });
    remakeConstraints(m_playAudioView, [mine](ConstraintMaker& make) {
        make.width().equalTo(16.5);
        make.height().equalTo(24);
        make.centerY().equalToSuperview();
        if (mine) {
            make.right().equalToSuperview().offset(-15);
        } else {
            make.left().equalToSuperview().offset(15);
        }
    });
    remakeConstraints(m_durationLabel, [this, mine](ConstraintMaker& make) {
        make.size().equalTo(QSize(80, 20));
        make.centerY().equalToSuperview();
        if (mine) {
            make.right().equalTo(m_playAudioView, ConstraintAttribute::Left).offset(-10);
        } else {
            make.left().equalTo(m_playAudioView, ConstraintAttribute::Right).offset(10);
        }
    });
}

QWidget* WQMessageOfVoiceCell::redPointView() {
    if (!m_redPointView) {
        auto* point = new UIImageView(contentView());
        point->setBackgroundColor(kRedPointColor);
        point->setCornerRadius(4);
        point->setAccessibleName(QStringLiteral("未读"));
        m_redPointView = point;
        makeConstraints(m_redPointView, [this](ConstraintMaker& make) {
            make.size().equalTo(QSize(8, 8));
            make.left().equalTo(messageBackgroudView(), ConstraintAttribute::Right).offset(8);
            make.centerY().equalTo(messageBackgroudView());
        });
    }
    return m_redPointView;
}

void WQMessageOfVoiceCell::removeRedPoint() {
    delete m_redPointView;
    m_redPointView = nullptr;
}

void WQMessageOfVoiceCell::hideRedPointView() {
    removeRedPoint();
}

RVButton* WQMessageOfVoiceCell::translateBtn() {
    if (!m_translateBtn) {
        m_translateBtn = new RVButton(contentView());
        m_translateBtn->setTitle(QStringLiteral("转文字"));
        m_translateBtn->setTitleColor(kTranslateTitleColor);
        m_translateBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(12));
        m_translateBtn->setBackgroundColor(kTranslateButtonColor);
        m_translateBtn->setCornerRadius(10);
        m_translateBtn->setAccessibleName(QStringLiteral("转文字"));
        connect(m_translateBtn, &RVButton::clicked, this, [this] { clickTranslateBtn(); });
        makeConstraints(m_translateBtn, [this](ConstraintMaker& make) {
            make.size().equalTo(QSize(53, 20));
            make.left().equalTo(messageBackgroudView(), ConstraintAttribute::Right).offset(24);
            make.centerY().equalTo(messageBackgroudView());
        });
    }
    return m_translateBtn;
}

void WQMessageOfVoiceCell::removeTranslateBtn() {
    delete m_translateBtn;
    m_translateBtn = nullptr;
}

void WQMessageOfVoiceCell::showTranslateStatusView() {
    RVButton* button = translateBtn();
    button->show();
    UIView::applyAlpha(button, 0);
    UIView::animate(0.15, [button] { UIView::setAlpha(button, 1); });
}

void WQMessageOfVoiceCell::hideTranslateStatusView() {
    removeTranslateBtn();
}

void WQMessageOfVoiceCell::clickTranslateBtn() {
    report([this](WQChatMessageCellDelegate* d) {
        d->messageCellDidClickTranslateAudioMessage(message(), msgIndexPath());
    });
    // Deleted later: this runs inside the button's own click.
    if (m_translateBtn) {
        m_translateBtn->hide();
        m_translateBtn->deleteLater();
        m_translateBtn = nullptr;
    }
}

void WQMessageOfVoiceCell::retryTranslateMessage() {
    report(
        [this](WQChatMessageCellDelegate* d) { d->messageCellDidRetryTranslate(message(), msgIndexPath()); });
}

void WQMessageOfVoiceCell::doubleClickTranslateLabel() {
    report([this](WQChatMessageCellDelegate* d) { d->messageCellDidDoubleTap(message(), true); });
}

bool WQMessageOfVoiceCell::kzEmojiLabelDidSelectLink(KzEmojiLabel* label, const QString& link,
                                                     KzEmojiLabelLinkType type) {
    (void)label;
    if (type == KzEmojiLabelLinkType::PhoneNumber) {
        WQMessageOfTextCell::openPhoneNumber(link);
    }
    return true;
}

void WQMessageOfVoiceCell::removeTranslatePanel() {
    // The spinner, the text and the state row are the panel's children.
    if (m_translateContainerView) {
        m_translateContainerView->hide();
        m_translateContainerView->deleteLater();
    }
    m_translateContainerView = nullptr;
    m_translateIndicatorView = nullptr;
    m_translateLabel = nullptr;
    m_translateStateLabel = nullptr;
}

QString WQMessageOfVoiceCell::translateStateText() const {
    return m_translateStateLabel ? m_translateStateLabel->text() : QString();
}

void WQMessageOfVoiceCell::addPanelStateRow(QWidget* panel, const QString& icon, const QString& text,
                                            const QColor& color, QWidget* below) {
    auto* iconView = new UIImageView(ImageAssets::image(icon), panel);
    QLabel* label = makeLabel(panel, 11, color);
    label->setText(text);
    m_translateStateLabel = label;
    makeConstraints(iconView, [below](ConstraintMaker& make) {
        make.size().equalTo(QSize(kStateIconSize, kStateIconSize));
        make.left().equalToSuperview().offset(12);
        if (below) {
            make.top().equalTo(below, ConstraintAttribute::Bottom).offset(6);
        } else {
            make.centerY().equalToSuperview();
        }
    });
    makeConstraints(label, [iconView](ConstraintMaker& make) {
        make.left().equalTo(iconView, ConstraintAttribute::Right).offset(3);
        make.centerY().equalTo(iconView);
        make.right().lessThanOrEqualTo(nullptr).offset(-4);
        make.height().equalTo(16);
    });
}

void WQMessageOfVoiceCell::buildTranslatePanel(qint64 state) {
    auto* panel = new UIImageView(contentView());
    panel->setBackgroundColor(Qt::white);
    panel->setCornerRadius(5);
    m_translateContainerView = panel;
    const bool mine = isMyMessage();
    const int maxWidth = screenWidth() - kPanelMaxWidthMargin;
    QWidget* bubble = messageBackgroudView();

    const auto pinSide = [mine, bubble](ConstraintMaker& make) {
        make.top().equalTo(bubble, ConstraintAttribute::Bottom).offset(4);
        if (mine) {
            make.right().equalTo(bubble, ConstraintAttribute::Right).offset(-6);
        } else {
            make.left().equalTo(bubble, ConstraintAttribute::Left).offset(6);
        }
    };

    switch (state) {
    case Converting:
        m_translateIndicatorView = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, panel);
        m_translateIndicatorView->startAnimating();
        makeConstraints(m_translateIndicatorView, [](ConstraintMaker& make) {
            make.size().equalTo(QSize(20, 20));
            make.centerY().equalToSuperview();
            make.left().equalToSuperview().offset(5);
        });
        makeConstraints(panel, [pinSide, mine, bubble](ConstraintMaker& make) {
            pinSide(make);
            if (mine) {
                make.left().equalTo(bubble, ConstraintAttribute::Left);
            } else {
                make.right().equalTo(bubble, ConstraintAttribute::Right);
            }
            make.height().equalTo(kPanelRowHeight);
        });
        panel->setAccessibleName(QStringLiteral("转换中"));
        break;
    case NoText:
    case RecogniserFailed: {
        const bool retry = state == RecogniserFailed;
        addPanelStateRow(panel,
                         retry ? QStringLiteral("icon_voice_translate_retry")
                               : QStringLiteral("icon_voice_translate_fail"),
                         retry ? QStringLiteral("点击重试") : QStringLiteral("转换失败"),
                         retry ? kRetryColor : kFailColor, nullptr);
        makeConstraints(panel, [pinSide](ConstraintMaker& make) {
            pinSide(make);
            make.width().equalTo(kPanelMinWidth);
            make.height().equalTo(kPanelRowHeight);
        });
        if (retry) {
            auto* tap = new UITapGestureRecognizer([this](UIGestureRecognizer*) { retryTranslateMessage(); });
            addGestureRecognizer(panel, tap);
            UIAccessibility::setRole(panel, QAccessible::Button, [this] { retryTranslateMessage(); });
            panel->setAccessibleName(QStringLiteral("点击重试"));
        } else {
            panel->setAccessibleName(QStringLiteral("转换失败"));
        }
        break;
    }
    default: {
        const QString text = message()->voiceTranslateText;
        const QSizeF size = RVChatCache::shared().sizeCacheWithFont(
            WQTableViewCellUtility::kTextFontSize, text, screenWidth() - kTranscriptWidthMargin);
        const double textWidth =
            std::max(std::ceil(size.width()), double(WQMessageOfTextCell::kMinTextWidth));
        const double textHeight = std::ceil(size.height());
        const double panelWidth = std::clamp(textWidth + 2 * kTranscriptInset, double(kPanelMinWidth),
                                             double(std::max(maxWidth, kPanelMinWidth)));
        m_translateLabel = WQMessageOfTextCell::makeMessageLabel(panel, this);
        m_translateLabel->setText(text);
        auto* doubleTap =
            new UITapGestureRecognizer([this](UIGestureRecognizer*) { doubleClickTranslateLabel(); });
        doubleTap->setNumberOfTapsRequired(2);
        addGestureRecognizer(m_translateLabel, doubleTap);
        // To a screen reader the text is what opens the player, as a double tap on it does.
        UIAccessibility::setRole(m_translateLabel, QAccessible::Button,
                                 [this] { doubleClickTranslateLabel(); });
        m_translateLabel->setAccessibleName(text);
        makeConstraints(m_translateLabel, [textHeight](ConstraintMaker& make) {
            make.left().equalToSuperview().offset(kTranscriptInset);
            make.right().equalToSuperview().offset(-kTranscriptInset);
            make.top().equalToSuperview().offset(6);
            make.height().equalTo(textHeight);
        });
        addPanelStateRow(panel, QStringLiteral("icon_voice_translate_finish"), QStringLiteral("转换成功"),
                         kFinishColor, m_translateLabel);
        makeConstraints(panel, [pinSide, panelWidth, textHeight](ConstraintMaker& make) {
            pinSide(make);
            make.width().equalTo(panelWidth);
            make.height().equalTo(6 + textHeight + 6 + kStateIconSize + 10);
        });
        // The panel says nothing of its own: the text is read once, by the button it is.
        break;
    }
    }
    panel->show();
}

void WQMessageOfVoiceCell::startPlayAudio() {
    if (m_speakerTimer) {
        return;
    }
    m_speakerFrame = 0;
    showSpeakerFrame(0);
    m_speakerTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        kSpeakerFrameSeconds, this,
        [this](const QVariant&) { showSpeakerFrame((m_speakerFrame + 1) % int(m_animationImages.size())); },
        {}, true);
}

void WQMessageOfVoiceCell::stopPlayAudio() {
    m_speakerTimer.reset();
    m_playAudioView->setImage(ImageAssets::image(m_stillImage));
}

void WQMessageOfVoiceCell::showSpeakerFrame(int index) {
    if (m_animationImages.isEmpty()) {
        return;
    }
    m_speakerFrame = index;
    m_playAudioView->setImage(ImageAssets::image(m_animationImages.at(index)));
}

void WQMessageOfVoiceCell::p_startRecordingAnimation() {
    if (m_isAnimationStart) {
        return; // already fading: a reconfigure must not start a second chain
    }
    m_isAnimationStart = true;
    m_blinkTargetAlpha = kBlinkLowAlpha;
    p_repeatAnimation();
}

void WQMessageOfVoiceCell::p_repeatAnimation() {
    const quint64 generation = ++m_blinkGeneration;
    QPointer<WQMessageOfVoiceCell> self(this);
    const double target = m_blinkTargetAlpha;
    UIView::animate(
        kBlinkSeconds, 0, UIViewAnimationCurve::Linear,
        [this, target] {
            UIView::setAlpha(m_playAudioView, target);
            UIView::setAlpha(messageBackgroudView(), target);
        },
        [self, generation](bool finished) {
            if (!self || !finished || generation != self->m_blinkGeneration) {
                return;
            }
            self->m_blinkTargetAlpha = self->m_blinkTargetAlpha > 0.9 ? kBlinkLowAlpha : 1.0;
            if (self->m_isAnimationStart) {
                self->p_repeatAnimation();
            } else {
                UIView::applyAlpha(self->m_playAudioView, 1);
                UIView::applyAlpha(self->messageBackgroudView(), 1);
            }
        });
}

void WQMessageOfVoiceCell::p_stopRecordingAnimation() {
    ++m_blinkGeneration;
    m_isAnimationStart = false;
    UIView::removeAllAnimations(m_playAudioView);
    UIView::removeAllAnimations(messageBackgroudView());
    UIView::applyAlpha(m_playAudioView, 1);
    UIView::applyAlpha(messageBackgroudView(), 1);
}

void WQMessageOfVoiceCell::prepareForReuse() {
    WQBaseMessageCell::prepareForReuse();
    stopPlayAudio();
    p_stopRecordingAnimation();
    removeTranslatePanel();
}
