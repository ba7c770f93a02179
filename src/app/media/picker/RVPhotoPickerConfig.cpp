/*
 * Fills a picker's settings with defaults and then lays a client's choices over them. The
 * constructor runs setup, and applyOptions later changes just the fields that are present, so an
 * absent one keeps its current value. The total, video and photo limits are tied together: setting
 * the total or the video limit recomputes the photo limit as their difference.
 */
#include "RVPhotoPickerConfig.h"

#include "DeviceProfile.h"

namespace {

constexpr int kStatusBarLightContent = 1;

int screenWidth() {
    return DeviceProfile::current().screenWidth;
}

} // namespace

RVPhotoPickerConfig::RVPhotoPickerConfig() {
    setup();
}

void RVPhotoPickerConfig::setup() {
    m_statusBarStyle = kStatusBarLightContent;
    m_lookLivePhoto = false;
    m_lookGifPhoto = true;
    m_selectTogether = true;
    // The video limit is still 0 here, so the photo limit becomes 10; the next call lowers it to
    // 10 - 1 = 9.
    setMaxNum(10);
    setVideoMaxNum(1);
    m_rowCount = defaultRowCount();
    m_downloadICloudAsset = true;
    m_videoMaxDuration = 7200;
    m_videoMinDuration = 0;
    m_reverseDate = false;
    m_badgeNumColor = Qt::white;
    m_badgeNumDisableColor = Qt::white;
    m_clarityScale = defaultClarityScale();
    m_videoCanEdit = true;
    m_photoCanEdit = true;
    m_btnTitle = QStringLiteral("发送");
}

void RVPhotoPickerConfig::applyOptions(const RVPhotoPickerOptions& options) {
    // The type is stored as a plain unsigned number, so both enums must keep equal values; this
    // stops the build if they drift apart.
    static_assert(unsigned(RVPhotoPickerOptions::kTypePhotos) == kTypePhotos &&
                  unsigned(RVPhotoPickerOptions::kTypeVideos) == kTypeVideos &&
                  unsigned(RVPhotoPickerOptions::kTypeBoth) == kTypeBoth);
    if (options.type) {
        setType(*options.type);
    }
    if (options.maxNum) {
        setMaxNum(*options.maxNum);
    }
    if (options.videoMaxNum) {
        setVideoMaxNum(*options.videoMaxNum);
    }
    if (options.videoMaxDuration) {
        setVideoMaxDuration(*options.videoMaxDuration);
    }
    if (options.videoMinDuration) {
        setVideoMinDuration(*options.videoMinDuration);
    }
    if (options.photoCanEdit) {
        setPhotoCanEdit(*options.photoCanEdit);
    }
    if (options.videoCanEdit) {
        setVideoCanEdit(*options.videoCanEdit);
    }
    if (options.isSendWithoutOperation) {
        setIsSendWithoutOperation(*options.isSendWithoutOperation);
    }
    if (options.clarityScale) {
        setClarityScale(*options.clarityScale);
    }
    if (options.badgeNumColor) {
        setBadgeNumColor(*options.badgeNumColor);
    }
    if (options.badgeNumDisableColor) {
        setBadgeNumDisableColor(*options.badgeNumDisableColor);
    }
}

int RVPhotoPickerConfig::defaultRowCount() {
    return screenWidth() == 320 ? 3 : 4;
}

double RVPhotoPickerConfig::defaultClarityScale() {
    switch (screenWidth()) {
    case 320:
        return 0.8;
    case 375:
        return 1.4;
    default:
        return 1.5;
    }
}

void RVPhotoPickerConfig::setMaxNum(int count) {
    m_maxNum = count;
    // Overwrites a limit given through setPhotoMaxNum, so that setter has to be called last to
    // have effect.
    m_photoMaxNum = count - m_videoMaxNum;
}

void RVPhotoPickerConfig::setVideoMaxNum(int count) {
    m_videoMaxNum = count;
    m_photoMaxNum = m_maxNum - count;
}

void RVPhotoPickerConfig::setClarityScale(double scale) {
    // For example, 0 on a screen 375 wide gives 1.4, while 2.0 is kept as it is.
    m_clarityScale = scale > 0 ? scale : defaultClarityScale();
}

void RVPhotoPickerConfig::setSelectedStatusViewType(unsigned type) {
    m_selectedStatusViewType = type;
    if (type == kSingleVideo) {
        setVideoMaxNum(1);
        m_type = kTypeBoth;
        m_selectTogether = true;
    } else if (type == kSinglePick) {
        // With no videos allowed the photo limit equals the whole of maxNum, so 10 stays 10.
        setVideoMaxNum(0);
        m_type = kTypePhotos;
    }
}
