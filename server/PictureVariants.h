#pragma once

#include <QString>

// The reduced copies of stored pictures that clients ask for by name: "NAME_WxH.EXT" is the
// stored picture NAME shrunk to fit W x H (never enlarged), encoded as EXT (JPEG for anything
// but png). Made once, on the first request, and stored beside the picture.
namespace PictureVariants {

// Makes the variant file that the /files/ name asks for, when it names one of a stored
// picture; true when the file now exists.
bool ensure(const QString& filesDir, const QString& name);

} // namespace PictureVariants
