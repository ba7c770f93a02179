#pragma once

#include <QColor>

#include <optional>

// What a client sets on one presentation of the photo picker; what it leaves unset keeps the
// picker's default. maxNum applies before videoMaxNum, so when both are set the photo limit is
// their difference.
struct RVPhotoPickerOptions {
    // What the picker lists.
    enum Type : unsigned { kTypePhotos = 0, kTypeVideos = 1, kTypeBoth = 2 };

    std::optional<Type> type;
    std::optional<int> maxNum;
    std::optional<int> videoMaxNum;
    std::optional<double> videoMaxDuration;
    std::optional<double> videoMinDuration;
    std::optional<bool> photoCanEdit;
    std::optional<bool> videoCanEdit;
    // Hand back the picked items at once, with names and thumbnails, instead of exported files.
    std::optional<bool> isSendWithoutOperation;
    std::optional<double> clarityScale;
    std::optional<QColor> badgeNumColor;
    std::optional<QColor> badgeNumDisableColor;
};
