#pragma once

#include "PictureWorkshop.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The reduced copies of stored pictures and videos that clients ask for by name:
//   NAME_WxH.EXT     NAME shrunk to fit W x H (never enlarged) at full quality; the stored bytes
//                    themselves when they already fit and are of that kind;
//   NAME_WxH_Q.EXT   the same at JPEG quality Q (40 or 90).
// For a video NAME the picture is its first frame (the poster). EXT picks the encoding: PNG for
// png, the stored GIF for gif, JPEG for anything else. Variants are kept apart from the stored
// files, so a variant is never the source of another (no chains).
// Everything here is free of shared state and runs on any thread.
namespace PictureVariants {

inline constexpr int kMaxSide = 4096;
inline constexpr qint64 kMaxAskedPixels = qint64(kMaxSide) * kMaxSide / 2;
// The most pixels of a source: what it takes to decode grows with them, if not its memory.
inline constexpr qint64 kMaxSourcePixels = 50'000'000;

struct Request {
    QString source; // the stored file's name
    QSize box;
    int quality = 0; // 0: full quality
    QString extension;

    [[nodiscard]] bool isPoster() const;
};

// The variant a /files/ name asks for; nullopt when the name is none (or out of bounds).
[[nodiscard]] std::optional<Request> parse(const QString& name);
[[nodiscard]] bool isVideoName(const QString& fileName);

// The first frame of a stored video as shown, within the bounds; null when it does not decode.
[[nodiscard]] QImage posterOf(const QString& videoPath);
// The encoded answer to the request from the stored file (for a video, from its poster, which
// posterPath caches: read when present, written when made). A picture is fitted in the box as it
// is decoded, so a large one takes no more memory than its small copy. None when it cannot be
// made: with the reason for a picture too large or broken, without one for a file that is no
// picture (or a video without a frame).
[[nodiscard]] PictureWorkshop::Made render(const Request& request, const QString& sourcePath,
                                           const QString& posterPath);

} // namespace PictureVariants
