/*
 * Floats a small photo button over the chat and fills it from the photo library on request.
 * create() must come first, as readNewestPhoto() does nothing without the button. A read checks
 * permission and age, remembers the asset and asks for its picture; the button appears when that
 * picture arrives. The display flag and the request number together decide whether a late reply
 * still counts. A tap hands the remembered asset to the preview screen and fades the button out.
 */
#include "WQChatRecentPhotoOffer.h"

#include "UIFontCustomFont.h"
#include "WQMT_InputBarController.h"
#include "WQMT_ScrollViewController.h"

#include "Clock.h"
#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "PhotoLibrary.h"
#include "RVButton.h"
#include "RVPhotoPickerPreviewScreen.h"
#include "RVScreenRegistry.h"
#include "UIAccessibility.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewController.h"

#include <QLabel>
#include <QPointer>

WQChatRecentPhotoOffer::WQChatRecentPhotoOffer(UIViewController* screen, WQMT_ScrollViewController* container,
                                               WQMT_InputBarController* inputBar)
    : QObject(screen), m_screen(screen), m_container(container), m_inputBar(inputBar) {}

void WQChatRecentPhotoOffer::create() {
    if (m_sendImageForecastBackground) {
        return;
    }
    const DeviceProfile& device = DeviceProfile::current();
    auto* offer = new RVButton(m_screen->view());
    offer->setAccessibleName(QStringLiteral("您可能要发送的照片"));
    QWidget* bar = m_container->messageInputView();
    // Without an input view the bottom of the screen's view stands in for the bar. With a width of
    // 375 and a bar at y 600 the offer starts at x 295, y 491 and ends at y 596, 4 above the bar.
    const int barY = bar ? bar->y() : m_screen->view()->height();
    offer->setGeometry(device.screenWidth - 80, barY - 109, 70, 105);
    offer->setBackgroundImage(ImageAssets::image(QStringLiteral("icon_chat_recent_photo_bg")));
    offer->setBackgroundImage(ImageAssets::image(QStringLiteral("icon_chat_recent_photo_bg")),
                              RVButton::State::Highlighted);
    connect(offer, &RVButton::clicked, this, [this] { openPreview(); });
    UIAccessibility::setRole(offer, QAccessible::Button, [this] { openPreview(); });
    offer->hide();
    // Starts both hidden and clear; the picture's reply in readNewestPhoto() has to undo both,
    // with show() and an alpha of 1.
    UIView::applyAlpha(offer, 0);
    makeConstraints(offer, [bar](ConstraintMaker& make) {
        make.width().equalTo(70);
        make.height().equalTo(105);
        make.bottom().equalTo(bar, ConstraintAttribute::Bottom).offset(-57);
        make.right().equalToSuperview().offset(-10);
    });
    auto* label = new QLabel(QStringLiteral("您可能要发送的照片:"), offer);
    label->setGeometry(5, 3, 60, 34);
    label->setWordWrap(true);
    label->setFont(UIFontCustomFont::systemFontOfSize(12));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sendImageForecastImageView = new UIImageView(offer);
    // QRect::bottom() is the last row inside the rectangle, here 3 + 34 - 1 = 36. Adding 1 gives
    // the true lower edge and 3 more the gap, so the picture starts at 40 and ends at 98 of the
    // 105.
    m_sendImageForecastImageView->setGeometry(3, label->geometry().bottom() + 1 + 3, 64, 58);
    m_sendImageForecastImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_sendImageForecastBackground = offer;
}

void WQChatRecentPhotoOffer::hide() {
    // A picture still being read must not bring back an offer the user has moved past.
    m_assetShouldDisplay = false;
    if (m_sendImageForecastBackground) {
        QPointer<RVButton> offer = m_sendImageForecastBackground;
        // The end handler tests the alpha because a new read may show the offer during the 0.3 s
        // fade; it then stands at 1 and must not be hidden.
        UIView::animate(
            0.3, [offer] { UIView::setAlpha(offer, 0); },
            [offer](bool) {
                // Faded out it leaves the focus chain and the accessibility tree too.
                if (offer && UIView::alpha(offer) == 0.0) {
                    offer->hide();
                }
            });
    }
}

void WQChatRecentPhotoOffer::readNewestPhoto(bool hidden) {
    RVButton* offer = m_sendImageForecastBackground;
    if (!offer) {
        return;
    }
    m_assetShouldDisplay = !hidden;
    // Disowns the request before this one: its reply carries another number and is dropped, even
    // if this read stops early below.
    m_topAssetRequest = 0;
    if (hidden) {
        UIView::setAlpha(offer, 0);
        offer->hide();
        return;
    }
    // Permission is checked here but not asked for; without it the read ends and no picture is
    // requested.
    if (PhotoLibrary::shared().authorizationStatus() != AuthorizationStatus::Authorized) {
        return;
    }
    PhotoFetchOptions options;
    options.mediaType = PhotoAsset::MediaType::Image;
    options.sortByCreationDateAscending = true;
    // Ascending order puts the newest photo last. An empty library gives no value and ends the
    // read below.
    const std::optional<PhotoAsset> newest = PhotoLibrary::shared().fetchAllAssets(options).lastObject();
    // The limit itself is too old: a photo taken 1799 s ago is offered, one taken 1800 s ago is
    // not.
    if (!newest || !newest->creationDate.isValid() ||
        newest->creationDate.secsTo(Clock::now()) >= kRecentPhotoSeconds) {
        return;
    }
    m_topAsset = newest;
    PhotoImageManager::Options request;
    request.deliveryMode = PhotoImageManager::DeliveryMode::HighQualityFormat;
    QPointer<WQChatRecentPhotoOffer> weak(this);
    // The reply handler is made before requestImage() returns its number, so both share this box.
    // A reply that comes during the call itself finds 0 here and 0 in m_topAssetRequest and still
    // counts.
    auto requestId = std::make_shared<PhotoImageManager::RequestId>(0);
    *requestId = PhotoImageManager::shared().requestImage(
        *newest, QSize(kRecentPhotoSide, kRecentPhotoSide), request,
        [weak, requestId](const QImage& image, const PhotoRequestInfo& info) {
            // Only while the panel is still up and no later read has taken over.
            if (!weak || image.isNull() || info.cancelled || !weak->m_assetShouldDisplay ||
                weak->m_topAssetRequest != *requestId) {
                return;
            }
            // Shown only with a picture: a clear offer would still take focus and taps.
            weak->m_sendImageForecastBackground->show();
            UIView::setAlpha(weak->m_sendImageForecastBackground, 1);
            weak->m_sendImageForecastImageView->setImage(image);
        });
    // Stored after the call, so that a later reply can be matched against the newest request.
    m_topAssetRequest = *requestId;
}

void WQChatRecentPhotoOffer::openPreview() {
    if (!m_topAsset || !m_screen->navigationController()) {
        return;
    }
    // The registry hands back a general screen. One of another type cannot take the photo and is
    // deleted here, since it has not been pushed and has no other use.
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVPhotoPickerPreviewVC"));
    auto* preview = dynamic_cast<RVPhotoPickerPreviewScreen*>(screen);
    if (!preview) {
        delete screen;
        return;
    }
    preview->setTopPhoto(*m_topAsset,
                         WQMT_InputBarController::pickerOptions(RVPhotoPickerOptions::kTypePhotos));
    // The preview gets the input bar's own send handlers before it is pushed, so photos picked or
    // edited there go out the same way as those from the bar.
    preview->setSendPickedMediaBlock(m_inputBar->sendPickedMediaBlock());
    preview->setSendEditedPhotoBlock(m_inputBar->sendEditedPhotoBlock());
    m_screen->navigationController()->pushViewController(screen, true);
    hide();
}
