#pragma once

#include <QString>
#include <QStringList>

// A deterministic photo library written into a folder: the same files, ids, dates and albums on
// every run. What it holds (ids in the user library's order):
//   jpeg-up, jpeg-right, jpeg-down, jpeg-left  JPEG with EXIF orientation 1, 6, 3 and 8 (stored
//                                              160 x 120, so the turned ones show 120 x 160)
//   png                                        PNG, 200 x 150
//   gif-upper, gif-lower                       GIF named IMG_0006.GIF and anim.gif
//   heic                                       HEIC (when this libheif can encode HEVC; else PNG data)
//   live                                       a picture with the Live Photo subtype
//   long                                       a long picture, 300 x 3000
//   huge                                       a huge picture, 6000 x 4000
//   tiny                                       a picture file of under 2 KB
//   video-short                                1.5 s of video
//   video-clip                                 a 3 s video
//   video-long                                 a short file whose duration is overridden to 7201 s
//   cloud-photo, cloud-video                   cloud-only, fetched at a simulated rate
//   cloud-broken                               cloud-only, its download fails half-way
//   extra-N                                    the extra pictures asked for, sharing one file
// Albums: smart "Camera Roll" (user library, everything), "Videos", "Favorites", "Screenshots"
// (empty) and "Recently Deleted"; the user's "旅行" and "空相册" (empty).
namespace photo_fixture {

struct Options {
    int extraPictures = 0;
    QString authorization = QStringLiteral("authorized");
    // Bytes per second of the cloud-only downloads.
    qint64 cloudRate = 40000;
};

struct Written {
    QStringList ids;
    bool realHeic = false;
};

Written write(const QString& folder, const Options& options = {});

} // namespace photo_fixture
