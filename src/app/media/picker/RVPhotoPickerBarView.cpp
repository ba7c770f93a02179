/*
 * Builds the picker's bottom row of buttons, lays them out by hand and keeps their enabled state
 * in step with the selection. Taps go out through the delegate, which is looked up at the moment
 * of the click, so it may be set after construction, and a null one makes taps silent. The
 * selection comes back in through refreshBarViewStateWithAllListCount, which sets the state of the
 * buttons other than the full-size toggle. The config is held weakly: once it is gone, refreshes
 * colour the divider white. The preview button may be absent, so its uses outside the constructor
 * are guarded by a null test.
 */
#include "RVPhotoPickerBarView.h"

#include "ImageAssets.h"
#include "RVButton.h"
#include "RVPhotoPickerBarViewDelegate.h"
#include "RVPhotoPickerConfig.h"
#include "RVPopScaleView.h"
#include "UIColorXXKit.h"
#include "UIView.h"

namespace {

constexpr double kSpringDuration = 0.7;
constexpr double kSpringDamping = 0.4;
constexpr double kSpringVelocity = 0.4;
constexpr double kDisabledAlpha = 0.4;

RVButton* makeButton(QWidget* parent, const QString& title) {
    auto* button = new RVButton(parent);
    button->setTitle(title);
    // The font is taken from the button, changed in size only and put back, so the button's family
    // and weight are kept.
    QFont font = button->titleFont();
    font.setPixelSize(15);
    button->setTitleFont(font);
    return button;
}

void solidBackgrounds(RVButton* button) {
    button->setBackgroundImage(RVButton::imageWithColor(UIColorXXKit::buttonNormalBackgroundColor()));
    button->setBackgroundImage(RVButton::imageWithColor(UIColorXXKit::buttonHighlightedBackgroundColor()),
                               RVButton::State::Highlighted);
    // Dimmed while disabled, as the platform draws a custom button's picture then; full red
    // would offer a tap that does nothing.
    QColor dimmed = UIColorXXKit::buttonNormalBackgroundColor();
    dimmed.setAlphaF(kDisabledAlpha);
    button->setBackgroundImage(RVButton::imageWithColor(dimmed), RVButton::State::Disabled);
    // Half of the 30 that resizeEvent gives these buttons as height, which rounds their ends
    // fully; change the two together.
    button->setCornerRadius(15);
}

void paletteTitles(RVButton* button) {
    button->setTitleColor(UIColorXXKit::buttonNormalBackgroundColor());
    button->setTitleColor(UIColorXXKit::buttonHighlightedBackgroundColor(), RVButton::State::Highlighted);
    // A grey that reads on the white bar: the disabled background colour drew it nearly white.
    button->setTitleColor(UIColorXXKit::textLightGrayColor(), RVButton::State::Disabled);
}

} // namespace

RVPhotoPickerBarView::RVPhotoPickerBarView(const QRect& frame, bool preViewBtnHidden, bool isEditEnable,
                                           std::shared_ptr<RVPhotoPickerConfig> config, QWidget* parent)
    : QWidget(parent), m_config(config), m_separator(new QWidget(this)) {
    // The widget is still hidden here, so Qt holds the resize event back until it is shown, when
    // the children that resizeEvent touches exist.
    setGeometry(frame);
    UIView::setBackgroundColor(m_separator, UIColorXXKit::tableViewSeparatorColor());
    const QColor badge = config ? config->badgeNumColor() : QColor(Qt::white);
    const QColor badgeDisabled = config ? config->badgeNumDisableColor() : QColor(Qt::white);
    if (!preViewBtnHidden) {
        m_preViewBtn = makeButton(this, QStringLiteral("预览"));
        m_preViewBtn->setTitleColor(badge);
        m_preViewBtn->setTitleColor(badgeDisabled, RVButton::State::Disabled);
        solidBackgrounds(m_preViewBtn);
        m_preViewBtn->setEnabled(false);
        connect(m_preViewBtn, &QAbstractButton::clicked, this, [this] {
            if (m_delegate) {
                m_delegate->bottomBarDidClickPreviewBtn();
            }
        });
    }
    m_editBtn = makeButton(this, QStringLiteral("编辑"));
    m_editBtn->setBackgroundImage(RVButton::imageWithColor(Qt::transparent));
    m_editBtn->setBackgroundImage(RVButton::imageWithColor(Qt::transparent), RVButton::State::Highlighted);
    paletteTitles(m_editBtn);
    m_editBtn->setEnabled(isEditEnable);
    connect(m_editBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->bottomBarDidClickEditBtn();
        }
    });
    m_originalBtn = makeButton(this, QStringLiteral("原图"));
    m_originalBtn->setCheckable(true);
    m_originalBtn->setImageNamed(QStringLiteral("icon_photo_picker_original_normal"));
    m_originalBtn->setImageNamed(QStringLiteral("icon_photo_picker_original_selected"),
                                 RVButton::State::Highlighted);
    paletteTitles(m_originalBtn);
    // Equal and opposite insets move the picture and the title 3 units in opposite directions,
    // leaving the button's own size alone.
    m_originalBtn->setImageEdgeInsets({0, -3, 0, 3});
    m_originalBtn->setTitleEdgeInsets({0, 3, 0, -3});
    // The checked look is made by swapping the picture of the default state, so it has to be set
    // again on each change of the check mark.
    auto showToggle = [this] {
        m_originalBtn->setImageNamed(m_originalBtn->isChecked()
                                         ? QStringLiteral("icon_photo_picker_original_selected")
                                         : QStringLiteral("icon_photo_picker_original_normal"));
    };
    connect(m_originalBtn, &QAbstractButton::toggled, this, showToggle);
    // The toggle flips first (a checkable button does that on its own), then the host hears.
    connect(m_originalBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->bottomBarDidClickOriginalBtn();
        }
    });
    // A missing config and an empty title both end in the default text, so the button is never
    // blank.
    const QString title =
        config && !config->btnTitle().isEmpty() ? config->btnTitle() : QStringLiteral("发送");
    m_doneBtn = makeButton(this, title);
    m_doneBtn->setTitleColor(badge);
    m_doneBtn->setTitleColor(badgeDisabled, RVButton::State::Disabled);
    solidBackgrounds(m_doneBtn);
    m_doneBtn->setEnabled(false);
    connect(m_doneBtn, &QAbstractButton::clicked, this, [this] {
        if (m_delegate) {
            m_delegate->bottomBarDidClickDoneBtn();
        }
    });
    // Number and divider are children of the done button, so they move with it and their geometry
    // is in its coordinates.
    m_countLabel = new RVPopScaleView(m_doneBtn);
    m_countLabel->setTextColor(badge);
    QFont countFont = font();
    countFont.setPixelSize(16);
    m_countLabel->setTextFont(countFont);
    m_doneLine = new QWidget(m_doneBtn);
    // Without this the thin line would take the clicks that land on it instead of passing them to
    // the done button.
    m_doneLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    setDoneLineColor(badge);
    m_doneLine->hide();
}

void RVPhotoPickerBarView::setDoneLineColor(const QColor& color) {
    UIView::setBackgroundColor(m_doneLine, color);
}

void RVPhotoPickerBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int middle = height() / 2;
    m_separator->setGeometry(0, 0, width(), 1);
    int left = 15;
    if (m_preViewBtn) {
        m_preViewBtn->setGeometry(15, middle - 15, 50, 30);
        // QRect::right() is the last pixel inside, hence the + 1. The preview button covers 15 to
        // 64, so edit starts at 64 + 1 + 5 = 70; without a preview button it starts at 15.
        left = m_preViewBtn->geometry().right() + 1 + 5;
    }
    m_editBtn->setGeometry(left, middle - 15, 50, 30);
    m_originalBtn->setGeometry(width() / 2 - 40, middle - 15, 80, 30);
    m_doneBtn->setGeometry(width() - 15 - 78, middle - 15, 78, 30);
    // Both are centred in the button's height of 30: (30 - 20) / 2 = 5 for the number and (30 -
    // 14) / 2 = 8 for the line.
    m_countLabel->setGeometry(5, 5, 20, 20);
    m_doneLine->setGeometry(32, 8, 1, 14);
}

void RVPhotoPickerBarView::refreshBarViewStateWithAllListCount(int all, int photoCount, int videoCount,
                                                               bool photoEditable, bool videoEditable) {
    const auto config = m_config.lock();
    m_doneLine->setVisible(all != 0);
    if (all != 0) {
        m_doneBtn->setEnabled(true);
        if (m_preViewBtn) {
            m_preViewBtn->setEnabled(true);
        }
        m_countLabel->setText(QString::number(all));
        // The number is drawn on the button: it is read with its title.
        m_doneBtn->setAccessibleName(QStringLiteral("%1，%2").arg(m_doneBtn->title()).arg(all));
        // Shifts the title to make room for the number and the line; the empty-selection path
        // takes the shift back.
        m_doneBtn->setTitleEdgeInsets({0, 0, 0, -25});
        setDoneLineColor(config ? config->badgeNumColor() : QColor(Qt::white));
        m_countLabel->pop();
        // Editing works on one item at a time and only if its kind may be edited: one photo with
        // photoEditable turns it on, one photo and one video (all = 2) turn it off whatever the
        // flags say.
        m_editBtn->setEnabled(all == 1 &&
                              ((photoCount == 1 && photoEditable) || (videoCount == 1 && videoEditable)));
        return;
    }
    m_doneBtn->setEnabled(false);
    if (m_preViewBtn) {
        m_preViewBtn->setEnabled(false);
    }
    m_editBtn->setEnabled(false);
    setDoneLineColor(config ? config->badgeNumDisableColor() : QColor(Qt::white));
    m_countLabel->setText(QString());
    m_doneBtn->setAccessibleName(QString());
    // The start value has to be set before the animation, which then brings the scale back to 1.0,
    // ready for the next number.
    m_countLabel->setPopScale(0.1);
    UIView::animateWithSpring(kSpringDuration, 0, kSpringDamping, kSpringVelocity, [this] {
        m_doneBtn->setTitleEdgeInsets({});
        UIView::setAnimatedProperty(m_countLabel, "popScale", 1.0);
    });
}

void RVPhotoPickerBarView::configOriginalBtnSelected(bool selected) {
    // With signals blocked the toggled handler does not run, which is why the picture is set by
    // hand below. The delegate hears nothing either, since it is told on clicks only.
    const QSignalBlocker quiet(m_originalBtn);
    m_originalBtn->setChecked(selected);
    m_originalBtn->setImageNamed(selected ? QStringLiteral("icon_photo_picker_original_selected")
                                          : QStringLiteral("icon_photo_picker_original_normal"));
}

void RVPhotoPickerBarView::canEdit(bool enabled) {
    // Holds only until the next refresh, which works the edit state out again from the counts.
    m_editBtn->setEnabled(enabled);
}
