/*
 * Puts text, loading, success and error overlays on a view. The show functions take their overlay
 * from buildHUDIfNeed, which clears a live one or makes a new one, then set its mode, content and
 * sizes, and those with a duration end in hideAfter. Delayed hides are registered under a small
 * owner object inside the overlay, and both reuse and rv_hideHUD cancel through that same object.
 * Content must be set after buildHUDIfNeed, since reuse wipes it.
 */
#include "UIViewHUD.h"

#include "Clock.h"
#include "ImageAssets.h"
#include "ImageSequenceView.h"
#include "ProgressHUD.h"
#include "RVButton.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>

namespace {

const QString kHideOwnerName = QStringLiteral("rv_hudHideOwner");
constexpr QSize kBadgeMinSize(110, 110);
constexpr int kLoadingFrames = 17;

// Owns the delayed hides of one overlay, so reuse cancels exactly those.
QObject* hideOwner(ProgressHUD* hud) {
    // The owner is looked up by name among direct children, so repeated calls on one overlay get
    // the same object. As a child of the overlay it is deleted with it.
    auto* owner = hud->findChild<QObject*>(kHideOwnerName, Qt::FindDirectChildrenOnly);
    if (!owner) {
        owner = new QObject(hud);
        owner->setObjectName(kHideOwnerName);
    }
    return owner;
}

void hideAfter(ProgressHUD* hud, double duration) {
    if (duration <= 0) {
        return;
    }
    // The overlay may be destroyed before the delay ends. The guarded pointer then reads null and
    // the callback does nothing.
    QPointer<ProgressHUD> guard(hud);
    Clock::schedule(
        duration,
        [guard] {
            if (guard) {
                guard->hideAnimated(true);
            }
        },
        hideOwner(hud));
}

// Plain format shows markup characters in the text literally, and it also undoes the rich format a
// spaced message may have left on a reused label.
void setDetailsText(ProgressHUD* hud, const QString& text) {
    hud->detailsLabel()->setTextFormat(Qt::PlainText);
    hud->detailsLabel()->setText(text);
}

// The details text with 4 points between lines, centred.
void setSpacedDetailsText(ProgressHUD* hud, const QString& text) {
    QLabel* label = hud->detailsLabel();
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    // Escape first, then turn newlines into br tags, or the tags themselves would be escaped.
    label->setText(QStringLiteral("<p align=\"center\" style=\"-qt-line-height-type:line-distance-height; "
                                  "line-height:4px; margin:0\">%1</p>")
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"))));
}

QWidget* iconView(const QString& name) {
    auto* view = new ImageSequenceView;
    view->setImage(ImageAssets::image(name));
    // Fixed at the size hint the view reports once it has its image, so the image must be set
    // first.
    view->setFixedSize(view->sizeHint());
    return view;
}

void showBadge(ProgressHUD* hud, QWidget* custom) {
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setCustomView(custom);
}

QWidget* loadingBadge(const QString& text) {
    auto* container = new QWidget;
    // A style sheet on the host must not paint a background behind the frames and the text.
    container->setStyleSheet(QStringLiteral("background: transparent"));
    auto* frames = new ImageSequenceView(container);
    frames->setImage(ImageAssets::image(QStringLiteral("icon_loading_progress_1")));
    frames->setAnimationImagesNamed(QStringLiteral("icon_loading_progress_%d"), 1, kLoadingFrames);
    // Plays at 20 frames per second: 17 loaded frames take 0.85 seconds. The duration is taken
    // from the frames actually loaded, so it must follow the line that names them.
    frames->setAnimationDuration(double(frames->animationImages().size()) / 20.0);
    auto* label = new QLabel(text, container);
    label->setFont(UIFontCustomFont::systemFontOfSize(13));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    label->setAlignment(Qt::AlignCenter);
    // Applies the style and any style sheet font now, so that the size hint read next matches what
    // will be drawn.
    label->ensurePolished();
    const QSize labelSize = label->sizeHint();
    // The container is as wide as the wider of the 42-point animation and the text, and the
    // narrower one is centred. A label 60 wide puts the frames at x = 9; a label 20 wide gives a
    // width of 42 and puts the label at x = 11.
    const int width = std::max(42, labelSize.width());
    frames->setGeometry((width - 42) / 2, 18, 42, 42);
    label->setGeometry((width - labelSize.width()) / 2, 18 + 42 + 8, labelSize.width(), labelSize.height());
    // From top to bottom: 18 of padding, 42 of frames, a gap of 8, the label and 10 of padding. A
    // label 16 high gives 94.
    container->setFixedSize(width, 18 + 42 + 8 + labelSize.height() + 10);
    frames->startAnimating();
    return container;
}

} // namespace

ProgressHUD* buildHUDIfNeed(QWidget* view) {
    ProgressHUD* hud = ProgressHUD::HUDForView(view);
    // An overlay that has already finished is not revived; a new one is made below.
    if (hud && !hud->isFinished()) {
        hud->label()->clear();
        hud->detailsLabel()->clear();
        hud->setCustomView(nullptr);
        hud->setBusy(false);
        // Without this, a hide scheduled for the earlier message would close the new content too
        // soon.
        Clock::cancelAll(hideOwner(hud));
        return hud;
    }
    hud = ProgressHUD::showHUDAddedTo(view, true);
    // Colours, font and wrapping are set once here, and the reuse path above leaves them as they
    // are.
    hud->setBezelColor(UIColorXXKit::colorWithHexString(QStringLiteral("#000000"), 0.6));
    hud->setContentColor(Qt::white);
    hud->detailsLabel()->setFont(UIFontCustomFont::systemFontOfSize(14));
    hud->detailsLabel()->setWordWrap(true);
    return hud;
}

void rv_showActivity(QWidget* view) {
    rv_showActivityMessage(view, QString());
}

void rv_showActivityMessage(QWidget* view, const QString& text) {
    ProgressHUD* hud = buildHUDIfNeed(view);
    hud->setMode(ProgressHUDMode::Indeterminate);
    setDetailsText(hud, text);
}

void rv_showKJSMessage(QWidget* view, const QString& text) {
    ProgressHUD* hud = buildHUDIfNeed(view);
    showBadge(hud, loadingBadge(text));
    // Work under way: a screen reader is told how it ends, not that it started.
    hud->setBusy(true);
    hud->setSquare(true);
    hud->setMargin(8);
    hud->setMinSize(kBadgeMinSize);
}

void rv_showMessage(QWidget* view, const QString& text, double duration, std::function<void()> completion) {
    ProgressHUD* hud = buildHUDIfNeed(view);
    hud->setMode(ProgressHUDMode::Text);
    setSpacedDetailsText(hud, text);
    // The square shape, margin and minimum size are set again because a reused overlay may still
    // carry those of a loading or icon badge.
    hud->setSquare(false);
    hud->setMargin(16);
    hud->setMinSize(QSize(0, 0));
    hud->setUserInteractionEnabled(false);
    // Passed on even when empty, so that a reused overlay does not run the completion of an
    // earlier call.
    hud->setCompletionBlock(std::move(completion));
    hideAfter(hud, duration);
}

bool rv_showMissing(QWidget* view, const RVButton* button) {
    // A null button counts as a form with nothing missing.
    if (!button || button->missing().isEmpty()) {
        return false;
    }
    rv_showMessage(view, button->missing(), kMissingDuration);
    return true;
}

void rv_showMessageWithGestureEnable(QWidget* view, const QString& text, double duration) {
    // The earlier overlay is hidden without animation before a new one is requested. The text then
    // goes in the main label, not the details label used by rv_showMessage.
    ProgressHUD::hideHUDForView(view, false);
    ProgressHUD* hud = buildHUDIfNeed(view);
    hud->setMode(ProgressHUDMode::Text);
    hud->label()->setText(text);
    hud->setUserInteractionEnabled(false);
    hud->setCompletionBlock({});
    hideAfter(hud, duration);
}

void rv_showSuccess(QWidget* view, const QString& text, double duration, std::function<void()> completion) {
    ProgressHUD* hud = buildHUDIfNeed(view);
    showBadge(hud, iconView(QStringLiteral("icon_hud_success")));
    setDetailsText(hud, text);
    hud->setSquare(false);
    hud->setMargin(8);
    hud->setMinSize(kBadgeMinSize);
    hud->setCompletionBlock(std::move(completion));
    hideAfter(hud, duration);
}

void rv_showError(QWidget* view, const QString& text, double duration, std::function<void()> completion) {
    // The completion is moved into the message call, so this branch must return before the code
    // below uses it. A text of 7 units still gets the failure icon and the caller's duration.
    if (text.size() >= kLongErrorLength) {
        rv_showMessage(view, text, kLongErrorDuration, std::move(completion));
        return;
    }
    ProgressHUD* hud = buildHUDIfNeed(view);
    showBadge(hud, iconView(QStringLiteral("icon_hud_failed")));
    setDetailsText(hud, text);
    hud->setSquare(false);
    hud->setMargin(8);
    hud->setMinSize(kBadgeMinSize);
    hud->setUserInteractionEnabled(false);
    hud->setCompletionBlock(std::move(completion));
    hideAfter(hud, duration);
}

void rv_hideHUD(QWidget* view) {
    if (ProgressHUD* hud = ProgressHUD::HUDForView(view); hud && !hud->isFinished()) {
        // The pending hide is dropped first, so it cannot fire on an overlay that is already going
        // away.
        Clock::cancelAll(hideOwner(hud));
        hud->hideAnimated(true);
    }
}
