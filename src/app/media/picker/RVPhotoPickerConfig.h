#pragma once

#include "RVPhotoPickerOptions.h"

#include <QColor>
#include <QString>

// The options of one presentation of the photo picker. A client makes a fresh record for every
// presentation; the picker, its library model, cells and bar read it while the picker is open.
class RVPhotoPickerConfig {
public:
    // What the picker lists: photos only, videos only, or both.
    enum Type : unsigned { kTypePhotos = 0, kTypeVideos = 1, kTypeBoth = 2 };
    // Selection style: numbered multi-select, single video, single pick.
    enum SelectedStatusViewType : unsigned { kMultiSelect = 0, kSingleVideo = 1, kSinglePick = 2 };

    RVPhotoPickerConfig();

    // Sets what the options give, maxNum before videoMaxNum.
    void applyOptions(const RVPhotoPickerOptions& options);

    [[nodiscard]] unsigned type() const { return m_type; }
    void setType(unsigned type) { m_type = type; }
    [[nodiscard]] unsigned selectedStatusViewType() const { return m_selectedStatusViewType; }
    // Single video also allows one video of both kinds; single pick allows photos only, up to maxNum.
    void setSelectedStatusViewType(unsigned type);
    [[nodiscard]] bool isSendWithoutOperation() const { return m_isSendWithoutOperation; }
    void setIsSendWithoutOperation(bool on) { m_isSendWithoutOperation = on; }
    [[nodiscard]] int statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(int style) { m_statusBarStyle = style; }
    [[nodiscard]] bool creationDateSort() const { return m_creationDateSort; }
    void setCreationDateSort(bool on) { m_creationDateSort = on; }
    [[nodiscard]] bool videoCanEdit() const { return m_videoCanEdit; }
    void setVideoCanEdit(bool on) { m_videoCanEdit = on; }
    [[nodiscard]] bool photoCanEdit() const { return m_photoCanEdit; }
    void setPhotoCanEdit(bool on) { m_photoCanEdit = on; }
    [[nodiscard]] bool reverseDate() const { return m_reverseDate; }
    void setReverseDate(bool on) { m_reverseDate = on; }
    [[nodiscard]] int rowCount() const { return m_rowCount; }
    void setRowCount(int count) { m_rowCount = count; }
    [[nodiscard]] int maxNum() const { return m_maxNum; }
    // The photo limit follows whichever of maxNum and videoMaxNum was set last.
    void setMaxNum(int count);
    [[nodiscard]] int videoMaxNum() const { return m_videoMaxNum; }
    void setVideoMaxNum(int count);
    [[nodiscard]] int photoMaxNum() const { return m_photoMaxNum; }
    void setPhotoMaxNum(int count) { m_photoMaxNum = count; }
    [[nodiscard]] bool lookGifPhoto() const { return m_lookGifPhoto; }
    void setLookGifPhoto(bool on) { m_lookGifPhoto = on; }
    [[nodiscard]] bool lookLivePhoto() const { return m_lookLivePhoto; }
    void setLookLivePhoto(bool on) { m_lookLivePhoto = on; }
    [[nodiscard]] bool selectTogether() const { return m_selectTogether; }
    void setSelectTogether(bool on) { m_selectTogether = on; }
    [[nodiscard]] double videoMaxDuration() const { return m_videoMaxDuration; }
    void setVideoMaxDuration(double seconds) { m_videoMaxDuration = seconds; }
    [[nodiscard]] double videoMinDuration() const { return m_videoMinDuration; }
    void setVideoMinDuration(double seconds) { m_videoMinDuration = seconds; }
    [[nodiscard]] bool downloadICloudAsset() const { return m_downloadICloudAsset; }
    void setDownloadICloudAsset(bool on) { m_downloadICloudAsset = on; }
    [[nodiscard]] bool filtrationICloudAsset() const { return m_filtrationICloudAsset; }
    void setFiltrationICloudAsset(bool on) { m_filtrationICloudAsset = on; }
    [[nodiscard]] double clarityScale() const { return m_clarityScale; }
    // 0 or less picks the screen-width default.
    void setClarityScale(double scale);
    [[nodiscard]] const QString& btnTitle() const { return m_btnTitle; }
    void setBtnTitle(const QString& title) { m_btnTitle = title; }
    [[nodiscard]] QColor badgeNumColor() const { return m_badgeNumColor; }
    void setBadgeNumColor(const QColor& color) { m_badgeNumColor = color; }
    [[nodiscard]] QColor badgeNumDisableColor() const { return m_badgeNumDisableColor; }
    void setBadgeNumDisableColor(const QColor& color) { m_badgeNumDisableColor = color; }

    // The screen-width defaults, from the current device profile.
    [[nodiscard]] static int defaultRowCount();
    [[nodiscard]] static double defaultClarityScale();

private:
    void setup();

    unsigned m_type = kTypePhotos;
    unsigned m_selectedStatusViewType = kMultiSelect;
    bool m_isSendWithoutOperation = false;
    int m_statusBarStyle = 0;
    bool m_creationDateSort = false;
    bool m_videoCanEdit = false;
    bool m_photoCanEdit = false;
    bool m_reverseDate = false;
    int m_rowCount = 0;
    int m_maxNum = 0;
    int m_videoMaxNum = 0;
    int m_photoMaxNum = 0;
    bool m_lookGifPhoto = false;
    bool m_lookLivePhoto = false;
    bool m_selectTogether = false;
    double m_videoMaxDuration = 0;
    double m_videoMinDuration = 0;
    bool m_downloadICloudAsset = false;
    bool m_filtrationICloudAsset = false;
    double m_clarityScale = 0;
    QString m_btnTitle;
    QColor m_badgeNumColor;
    QColor m_badgeNumDisableColor;
};
